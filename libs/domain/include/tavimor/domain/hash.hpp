#pragma once
// Keccak-256 with the original submission's padding (first pad byte 0x01),
// which is what every stored gene id, motif and binding site depends on. It
// differs from SHA3-256 (pad byte 0x06).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavimor::hash {

using Digest = std::array<std::uint8_t, 32>;

Digest keccak256(std::span<const std::uint8_t> message);

// The same hash over a message given in pieces, so that a long message need
// not be built in memory first.
class Keccak256 {
 public:
  static constexpr std::size_t RATE_BYTES = 136;

  void update(std::span<const std::uint8_t> bytes);
  void update(std::uint8_t byte) {
    block_[filled_++] = byte;
    if (filled_ == RATE_BYTES) absorb_block();
  }
  [[nodiscard]] Digest finish();

 private:
  void absorb_block();

  std::array<std::uint64_t, 25> state_{};
  std::array<std::uint8_t, RATE_BYTES> block_{};
  std::size_t filled_ = 0;
};

// Bytes 0..7 of a digest read big-endian: the form in which digests become ids.
constexpr std::uint64_t leading_u64(const Digest& digest) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | digest[i];
  return v;
}

// Writes the low `bytes` bytes of value big-endian: the form in which ids and
// key words enter the messages that are hashed into ids.
constexpr void put_big_endian(std::uint8_t* out, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) {
    out[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
  }
}

// The low four bits of byte 1: the form in which digests become motifs and
// binding sites.
constexpr std::uint16_t low_nibble_of_byte1(const Digest& digest) {
  return static_cast<std::uint16_t>(digest[1] & 0x0F);
}

}  // namespace tavimor::hash
