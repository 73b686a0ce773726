#pragma once
// Derived random streams: a decision is named by a StreamKey and split from the
// seed into a fresh PCG32 stream, so no decision shares state with another and
// evaluation order never changes an outcome.

#include <cstdint>

namespace tavimor::rng {

struct StreamKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  std::uint64_t k2 = 0;
  std::uint64_t k3 = 0;
  std::uint32_t purpose = 0;

  friend constexpr bool operator==(const StreamKey&, const StreamKey&) = default;
};

inline constexpr std::uint64_t PCG_MULTIPLIER = 0x5851F42D4C957F2DULL;

struct Pcg32 {
  std::uint64_t state = 0;
  std::uint64_t inc = 1;

  constexpr std::uint32_t next_u32() {
    const std::uint64_t old = state;
    state = old * PCG_MULTIPLIER + inc;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rot = static_cast<std::uint32_t>(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
  }

  // Unbiased draw in [0, n) by rejecting the short first stretch of outputs;
  // n must be at least 1.
  constexpr std::uint32_t below(std::uint32_t n) {
    const std::uint32_t threshold = rejection_threshold(n);
    for (;;) {
      const std::uint32_t r = next_u32();
      if (r >= threshold) return r % n;
    }
  }

  // Outputs below this are rejected by below(n).
  static constexpr std::uint32_t rejection_threshold(std::uint32_t n) { return (0u - n) % n; }

  friend constexpr bool operator==(const Pcg32&, const Pcg32&) = default;
};

namespace detail {

constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

constexpr std::uint64_t splitmix_finalise(std::uint64_t z) {
  z ^= z >> 30;
  z *= 0xBF58476D1CE4E5B9ULL;
  z ^= z >> 27;
  z *= 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return z;
}

}  // namespace detail

// split in two steps, for callers that split many streams whose keys differ
// only in the fourth word: each key word enters the mix by XOR, so
// split_mix(seed, key) with k3 = 0 can be computed once and
// fourth_word_mix(k3) XORed into it per stream.
constexpr std::uint64_t fourth_word_mix(std::uint64_t k3) { return detail::rotl(k3, 41); }

constexpr std::uint64_t split_mix(std::uint64_t seed, const StreamKey& key) {
  return seed ^ detail::rotl(key.k0, 7) ^ detail::rotl(key.k1, 13) ^ detail::rotl(key.k2, 23) ^
         fourth_word_mix(key.k3) ^ (static_cast<std::uint64_t>(key.purpose) << 31);
}

constexpr Pcg32 stream_of_mix(std::uint64_t x) {
  constexpr std::uint64_t golden = 0x9E3779B97F4A7C15ULL;
  const std::uint64_t s = detail::splitmix_finalise(x + golden);
  const std::uint64_t t = detail::splitmix_finalise((x ^ 0xD1B54A32D192ED03ULL) + golden);
  Pcg32 stream;
  stream.inc = (t << 1) | 1;
  stream.state = PCG_MULTIPLIER * (s + stream.inc) + stream.inc;
  return stream;
}

constexpr Pcg32 split(std::uint64_t seed, const StreamKey& key) {
  return stream_of_mix(split_mix(seed, key));
}

}  // namespace tavimor::rng
