/*
 * Hashes bytes by XORing 136-byte blocks into a 25-lane state and permuting it after each block.
 * The one-shot function and piecewise callers share one buffer: update fills it and absorbs it as
 * soon as it is full, and finish pads what is left and reads the digest from the state. Between
 * calls filled_ therefore stays below 136, which leaves finish room for padding.
 */
#include "tavimor/domain/hash.hpp"

#include <algorithm>
#include <cstring>

namespace tavimor::hash {
namespace {

constexpr std::size_t RATE_LANES = Keccak256::RATE_BYTES / 8;

constexpr std::array<std::uint64_t, 24> ROUND_CONSTANTS = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808AULL, 0x8000000080008000ULL,
    0x000000000000808BULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008AULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000AULL,
    0x000000008000808BULL, 0x800000000000008BULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800AULL, 0x800000008000000AULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL};

// For lane i = x + 5y: its rotation (rho) and where pi moves it, lane
// y + 5((2x + 3y) mod 5).
constexpr std::array<int, 25> RHO_OFFSETS = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                                             25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

// Lane 1 (x = 1, y = 0), for instance, moves to 0 + 5 * 2 = 10.
constexpr std::array<std::size_t, 25> pi_destinations() {
  std::array<std::size_t, 25> to{};
  for (std::size_t x = 0; x < 5; ++x) {
    for (std::size_t y = 0; y < 5; ++y) to[x + 5 * y] = y + 5 * ((2 * x + 3 * y) % 5);
  }
  return to;
}
constexpr std::array<std::size_t, 25> PI_DESTINATIONS = pi_destinations();

// The mask keeps k = 0, the offset of lane 0, from shifting by 64, which is undefined; x then
// comes back unchanged.
constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> ((64 - k) & 63)); }

// Every loop has a fixed trip count and is unrolled, so that the rotations
// and lane moves become constants: several times faster than rolled loops,
// which matters because state digests hash megabytes.
void keccak_f1600(std::array<std::uint64_t, 25>& a) {
  for (const std::uint64_t rc : ROUND_CONSTANTS) {
    std::array<std::uint64_t, 5> c{};
#pragma GCC unroll 5
    for (std::size_t x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
    std::array<std::uint64_t, 25> b{};
#pragma GCC unroll 25
    // The results go to b because writing them into a would overwrite lanes still to be read.
    for (std::size_t i = 0; i < 25; ++i) {
      const std::size_t x = i % 5;
      const std::uint64_t d = c[(x + 4) % 5] ^ rotl(c[(x + 1) % 5], 1);
      b[PI_DESTINATIONS[i]] = rotl(a[i] ^ d, RHO_OFFSETS[i]);
    }
#pragma GCC unroll 25
    for (std::size_t i = 0; i < 25; ++i) {
      const std::size_t row = i - i % 5;
      a[i] = b[i] ^ (~b[row + (i + 1) % 5] & b[row + (i + 2) % 5]);
    }
    a[0] ^= rc;
  }
}

std::uint64_t load_le(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

void Keccak256::absorb_block() {
  for (std::size_t i = 0; i < RATE_LANES; ++i) state_[i] ^= load_le(block_.data() + 8 * i);
  keccak_f1600(state_);
  filled_ = 0;
}

void Keccak256::update(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t taken = std::min(bytes.size(), RATE_BYTES - filled_);
    std::memcpy(block_.data() + filled_, bytes.data(), taken);
    filled_ += taken;
    bytes = bytes.subspan(taken);
    if (filled_ == RATE_BYTES) absorb_block();
  }
}

// The state is not reset afterwards, so each message needs its own hasher.
Digest Keccak256::finish() {
  std::memset(block_.data() + filled_, 0, RATE_BYTES - filled_);
  // XOR rather than assignment matters when 135 bytes are buffered: both pad marks then share the
  // last byte, giving 0x81. After an exact multiple of 136 bytes the buffer is empty and the
  // padding takes a block of its own.
  block_[filled_] ^= 0x01;
  block_[RATE_BYTES - 1] ^= 0x80;
  absorb_block();
  Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    digest[i] = static_cast<std::uint8_t>(state_[i / 8] >> (8 * (i % 8)));
  }
  return digest;
}

Digest keccak256(std::span<const std::uint8_t> message) {
  Keccak256 hasher;
  hasher.update(message);
  return hasher.finish();
}

}  // namespace tavimor::hash
