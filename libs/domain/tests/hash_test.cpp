/*
 * Checks the Keccak-256 functions against known digests and against each other. The one-shot hash
 * is compared with fixed answers first; the piecewise test then uses it as its reference, so a
 * failure in the known answers also undermines that test. Digests are compared as hex text to make
 * a mismatch readable.
 */
#include "tavimor/domain/hash.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

using tavimor::hash::keccak256;

// Three characters hold two hex digits and the terminator that snprintf writes.
std::string hex(const tavimor::hash::Digest& d) {
  std::string out;
  char buf[3];
  for (const auto b : d) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

// Values wrap modulo 256: index 36 gives 255 and index 37 gives 262 - 256 = 6. The fixed digests
// below depend on this formula.
std::vector<std::uint8_t> patterned(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return v;
}

std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

// Reference digests from an independent Keccak-256 implementation; lengths
// straddle the 136-byte rate so the padding lands in every position that matters.
TEST(Keccak256, KnownAnswers) {
  struct Vector {
    std::vector<std::uint8_t> message;
    const char* digest;
  };
  const std::vector<Vector> vectors = {
      {{}, "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"},
      {text("abc"), "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45"},
      {text("The quick brown fox jumps over the lazy dog"),
       "4d741b6f1eb29cb2a9b9911c82f56fa8d73b04959d3d9d222895df6c0b28aa15"},
      {patterned(1), "69c322e3248a5dfc29d73c5b0553b0185a35cd5bb6386747517ef7e53b15e287"},
      {patterned(135), "00ef96af9cf4b24c7f269d922294444a197d0a33638c2e56634c57e892103a8f"},
      {patterned(136), "742061bcad767ed4c4f5883b1dcb1aad11afdcc140dc469d953759b127b9f9ed"},
      {patterned(137), "e3371f61e770abf254c34239c3b0099ad90594507415bc81dd0a10b9692bbf2a"},
      {patterned(272), "ac141fd7b0a0ffcd2e967254d508da3ec616596493c36fa304425647d90e6de5"},
      {patterned(500), "e37163b2a792d9984ce6b739d44dd9b615a802b13ac67f3ac0629aa2dddbc0a1"},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(hex(keccak256(v.message)), v.digest) << "length " << v.message.size();
  }
}

// Byte 1 of this digest is 0x81, whose low four bits are 1. The empty message's id is the first 16
// hex digits of its digest in the known answers, which pins the big-endian reading.
TEST(Keccak256, DigestReadings) {
  const std::vector<std::uint8_t> lys = {11};
  const auto d = keccak256(lys);
  EXPECT_EQ(d[1], 0x81);
  EXPECT_EQ(tavimor::hash::low_nibble_of_byte1(d), 1);
  EXPECT_EQ(tavimor::hash::leading_u64(keccak256({})), 0xc5d2460186f7233cULL);
}

// Pieces that end inside, exactly at and across the 136-byte block, and single
// bytes, hash like the whole message at once.
TEST(Hash, PiecewiseHashingMatchesTheWholeMessage) {
  std::vector<std::uint8_t> message(700);
  for (std::size_t i = 0; i < message.size(); ++i)
    message[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // Length 0 makes no update call at all, so it checks finish on a fresh hasher.
  for (const std::size_t length : {0u, 1u, 135u, 136u, 137u, 272u, 700u}) {
    const std::span<const std::uint8_t> whole(message.data(), length);
    for (const std::size_t piece : {1u, 5u, 136u, 200u}) {
      tavimor::hash::Keccak256 hasher;
      for (std::size_t at = 0; at < length; at += piece) {
        const std::size_t n = std::min(piece, length - at);
        // Single bytes take the other overload, also as a remainder: 136 in pieces of 5 leaves one
        // byte after 27 pieces, and that byte fills the block, so the byte overload has to absorb
        // it.
        if (n == 1) {
          hasher.update(whole[at]);
        } else {
          hasher.update(whole.subspan(at, n));
        }
      }
      EXPECT_EQ(hex(hasher.finish()), hex(keccak256(whole))) << length << " in pieces of " << piece;
    }
  }
}

}  // namespace
