#pragma once
// Reads a fuzzer's bytes as a stream of small values; past the end every read
// gives zero, so any input, even an empty one, is a whole case.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tavimor::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  [[nodiscard]] bool empty() const { return bytes_.empty(); }

  template <typename T>
  T take() {
    T value{};
    const std::size_t n = bytes_.size() < sizeof(T) ? bytes_.size() : sizeof(T);
    if (n > 0) std::memcpy(&value, bytes_.data(), n);
    bytes_ = bytes_.subspan(n);
    return value;
  }

  // A value in [0, bound).
  std::uint32_t below(std::uint32_t bound) { return bound == 0 ? 0 : take<std::uint8_t>() % bound; }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Stops the run with the reason, where libFuzzer records the input.
[[noreturn]] void fail(const char* what);

inline void require(bool holds, const char* what) {
  if (!holds) fail(what);
}

}  // namespace tavimor::fuzz
