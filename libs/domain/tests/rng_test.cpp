/*
 * Checks that a seed and key always lead to the same random stream, and that bounded draws reject
 * the right outputs. Fixed vectors pin the starting state and first outputs, further tests vary
 * the key one word at a time, and the last two follow below() draw by draw. Streams are plain
 * values that change with each draw, so the tests copy one before advancing it and compare whole
 * states afterwards.
 */
#include "tavimor/domain/rng.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using tavimor::rng::Pcg32;
using tavimor::rng::split;
using tavimor::rng::StreamKey;

// The state and inc are those right after the split, before any draw.
struct SplitVector {
  std::uint64_t seed;
  StreamKey key;
  std::uint64_t state;
  std::uint64_t inc;
  std::vector<std::uint32_t> outputs;
};

TEST(Split, PublishedVectors) {
  const std::array<SplitVector, 3> vectors = {{
      {0,
       {0, 0, 0, 0, 0},
       0x71479586EEC47BE9ULL,
       0x5A1E518FCFCF0D65ULL,
       {0xEB84A3C4, 0xFFE0A9A9, 0x804E3D15}},
      {1,
       {2, 3, 4, 5, 6},
       0xEC5B0E7058B993FAULL,
       0x485D7EEACF4CC605ULL,
       {0x5B35669C, 0x81BD0419, 0x9784EC33}},
      {42, {42, 0, 0, 0, 208}, 0x560DD8DB3C9E4C8CULL, 0xCF37F84132571EA9ULL, {0xC2706E6A}},
  }};
  for (const auto& v : vectors) {
    Pcg32 stream = split(v.seed, v.key);
    // Compared before the outputs are drawn, since next_u32 advances the state.
    EXPECT_EQ(stream.state, v.state);
    EXPECT_EQ(stream.inc, v.inc);
    for (const std::uint32_t expected : v.outputs) EXPECT_EQ(stream.next_u32(), expected);
  }
}

// A caller varying only the fourth word mixes the rest once and XORs in the
// fourth word's part per stream: the same streams as a full split.
TEST(Split, TheFourthWordEntersTheMixOnItsOwn) {
  // k3 is zero here so that the shared mix holds no fourth-word part; XORing one in would
  // otherwise combine two.
  const StreamKey base{0x0123456789ABCDEFULL, 0xFEDCBA9876543210ULL, 99, 0, 0x80000001};
  for (const std::uint64_t seed : {0ULL, 42ULL, ~0ULL}) {
    const std::uint64_t rest = tavimor::rng::split_mix(seed, base);
    for (const std::uint64_t k3 : {0ULL, 1ULL, 0x00FF000500000007ULL, ~0ULL}) {
      StreamKey key = base;
      key.k3 = k3;
      EXPECT_EQ(tavimor::rng::stream_of_mix(rest ^ tavimor::rng::fourth_word_mix(k3)),
                split(seed, key));
    }
  }
}

// Each variant flips a single bit of one field, and the first output already has to differ.
TEST(Split, EveryKeyWordAndThePurposeSelectTheStream) {
  const StreamKey base{11, 22, 33, 44, 55};
  const Pcg32 reference = split(7, base);
  EXPECT_EQ(split(7, base), reference);
  std::vector<StreamKey> variants(5, base);
  variants[0].k0 ^= 1;
  variants[1].k1 ^= 1;
  variants[2].k2 ^= 1;
  variants[3].k3 ^= 1;
  variants[4].purpose ^= 1;
  for (const auto& key : variants) {
    Pcg32 changed = split(7, key);
    Pcg32 same = reference;
    EXPECT_NE(changed.next_u32(), same.next_u32());
  }
  Pcg32 other_seed = split(8, base);
  Pcg32 same = reference;
  EXPECT_NE(other_seed.next_u32(), same.next_u32());
}

// The threshold is 2^32 mod n. For n = 10000 that is 7296, and the outputs left over number a
// multiple of n, so each remainder is equally likely.
TEST(Below, RejectsOutputsUnderTheThreshold) {
  struct Threshold {
    std::uint32_t n;
    std::uint32_t threshold;
  };
  for (const auto& t : std::array<Threshold, 8>{{{3, 1},
                                                 {5, 1},
                                                 {6, 4},
                                                 {40, 16},
                                                 {441, 382},
                                                 {1000, 296},
                                                 {2000, 1296},
                                                 {10000, 7296}}}) {
    EXPECT_EQ((0u - t.n) % t.n, t.threshold);
    // A zero state emits 0 first, below every threshold: below() must discard
    // it and answer from the outputs after it.
    Pcg32 s{0, 0x2545F4914F6CDD1DULL};
    // This copy repeats by hand the draws below() should make.
    Pcg32 expected = s;
    ASSERT_EQ(expected.next_u32(), 0u);
    std::uint32_t r = expected.next_u32();
    while (r < t.threshold) r = expected.next_u32();
    EXPECT_EQ(s.below(t.n), r % t.n) << "n=" << t.n;
    // Equal states mean that both consumed the same number of draws.
    EXPECT_EQ(s, expected);
  }
}

// For n = 1 the threshold is 0, so nothing is rejected, yet one output is still consumed; skipping
// the draw would shift the later ones.
TEST(Below, OneAlwaysGivesZeroAfterOneDraw) {
  Pcg32 s = split(3, {1, 2, 3, 4, 5});
  for (int i = 0; i < 100; ++i) {
    Pcg32 copy = s;
    copy.next_u32();
    EXPECT_EQ(s.below(1), 0u);
    EXPECT_EQ(s, copy);
  }
}

}  // namespace
