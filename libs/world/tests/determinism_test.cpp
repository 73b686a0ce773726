#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor::world::cell_stage;
using tavimor::world::testing::TEST_SEED;

constexpr std::uint64_t TICKS = 3000;
constexpr std::uint64_t EVERY = 250;

// The digests of a run from genesis with a pilot steered in a fixed pattern
// and the hazard changed between the same ticks.
std::vector<std::string> digests_of_run() {
  CellWorld w(TEST_SEED, 6);
  designate_pilot(w);
  std::vector<std::string> digests{state_digest(w)};
  for (std::uint64_t t = 1; t <= TICKS; ++t) {
    const auto turn = static_cast<std::int32_t>(t / 40 % 7);
    w.set_pilot_intent(turn - 3, 3 - turn * 2);
    if (t == 1200) w.hazard = 40;
    if (t == 1800) w.hazard = -15;
    w.step();
    if (t % EVERY == 0) digests.push_back(state_digest(w));
  }
  return digests;
}

TEST(WorldDeterminism, TwoRunsFromOneSeedAgreeOnEveryDigest) {
  const std::vector<std::string> first = digests_of_run();
  const std::vector<std::string> second = digests_of_run();
  EXPECT_EQ(first, second);
  // The world did change between the samples.
  EXPECT_NE(first.front(), first.back());
}

// Recorded histories: any change to the arithmetic, an order, a key or a
// tie-break, on any machine or build, shows here first.
TEST(WorldDeterminism, TheDefaultSeedKeepsItsRecordedHistory) {
  CellWorld w(TEST_SEED, 6);
  std::vector<std::string> digests{state_digest(w)};
  for (std::uint64_t t = 1; t <= 15000; ++t) {
    w.step();
    if (t % 5000 == 0) digests.push_back(state_digest(w));
  }
  EXPECT_EQ(digests, (std::vector<std::string>{"e9a239aa14a8853d", "ebc38b1a1316056f",
                                               "02cf3a8cd8131f38", "383b477279195ede"}));
}

TEST(WorldDeterminism, ASteeredRunUnderHazardKeepsItsRecordedHistory) {
  const std::vector<std::string> digests = digests_of_run();
  EXPECT_EQ(digests[4], "793ab68f5eac94cf");  // tick 1000, before any hazard
  EXPECT_EQ(digests.back(), "cb68d7940df57e0d");
}

TEST(WorldDeterminism, ACopiedWorldRunsOnExactlyLikeItsOriginal) {
  CellWorld original(TEST_SEED, 6);
  for (int i = 0; i < 500; ++i) original.step();
  CellWorld copy = original;
  for (int i = 0; i < 500; ++i) {
    original.step();
    copy.step();
  }
  EXPECT_EQ(state_dump(copy), state_dump(original));
}

}  // namespace
