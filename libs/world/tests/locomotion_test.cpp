#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "tavimor/world/tick_phases.hpp"

namespace {

using namespace tavimor::world::cell_stage;

std::vector<std::int32_t> speeds_along(Vec2i direction, std::int32_t speed, int ticks) {
  std::vector<std::int32_t> xs;
  // Motion lists velocity first and position second, while locomote takes the position first.
  Motion m{{0, 0}, {0, 1000}};
  for (int i = 0; i < ticks; ++i) {
    m = locomote(m.position, m.velocity, direction, speed, 0, false);
    xs.push_back(m.velocity.x);
  }
  return xs;
}

TEST(WorldLocomotion, InertiaAndTheSpeedLimitShapeTheVelocity) {
  // The values fit keeping 85 percent, truncated, and adding a step of 4: 4 gives 3 + 4 = 7, and
  // 18 gives 15 + 4 = 19, held at 18.
  EXPECT_EQ(speeds_along({8, 0}, 0, 11),
            (std::vector<std::int32_t>{4, 7, 9, 11, 13, 15, 16, 17, 18, 18, 18}));
  Motion m{{0, 0}, {500, 500}};
  for (int i = 0; i < 30; ++i) m = locomote(m.position, m.velocity, {6, 6}, 0, 0, false);
  // The limit applies to the length, not to each axis: 13, 13 has length 18.4, which is 18 as an
  // integer.
  EXPECT_EQ(m.velocity, (Vec2i{13, 13}));
}

TEST(WorldLocomotion, SpeedAndSurplusLengthenTheStepAndRaiseTheLimit) {
  EXPECT_EQ(speeds_along({8, 0}, 1000, 1).front(), 9);
  EXPECT_EQ(speeds_along({8, 0}, 1000, 40).back(), 51);
  // surplus / 20 adds to the speed, at most 400; a negative surplus adds nothing.
  EXPECT_EQ(locomote({0, 0}, {0, 0}, {8, 0}, 0, 8000, false).velocity.x, 6);
  // 8000 / 20 is already the full 400, so a larger surplus gives the same 6.
  EXPECT_EQ(locomote({0, 0}, {0, 0}, {8, 0}, 0, 1'000'000, false).velocity.x, 6);
  EXPECT_EQ(locomote({0, 0}, {0, 0}, {8, 0}, 0, -1'000'000, false).velocity.x, 4);
}

TEST(WorldLocomotion, ACrowdedCellTakesTheTripledStep) {
  EXPECT_EQ(locomote({0, 0}, {0, 0}, {8, 0}, 0, 0, true).velocity, (Vec2i{12, 0}));
  EXPECT_EQ(locomote({0, 0}, {0, 0}, {8, 0}, 0, 0, false).velocity, (Vec2i{4, 0}));
}

TEST(WorldLocomotion, WallsStopThePositionButNotTheVelocity) {
  const Motion m = locomote({1995, 3}, {18, -18}, {8, 0}, 0, 0, false);
  // 1995 + 14 = 2009 stops at 2000, and 3 - 11 = -8 stops at 0.
  EXPECT_EQ(m.position, (Vec2i{2000, 0}));
  EXPECT_EQ(m.velocity, (Vec2i{14, -11}));
  EXPECT_EQ(locomote({1995, 0}, {18, 0}, {8, 0}, 0, 0, false), (Motion{{18, 0}, {2000, 0}}));
}

TEST(WorldLocomotion, IntegerSquareRootIsTheFloor) {
  struct Case {
    std::uint64_t n, root;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{8, 2},
                       Case{9, 3}, Case{361, 19}, Case{362, 19}, Case{1u << 30, 1u << 15},
                       // Either side of 2^13, where the looked-up roots stop.
                       Case{8099, 89}, Case{8100, 90}, Case{8191, 90}, Case{8192, 90},
                       // Either side of 2^52, where the floating-point estimate stops.
                       Case{4503599493152768u, 67108862u}, Case{4503599493152769u, 67108863u},
                       Case{(1ull << 52) - 1, (1u << 26) - 1}, Case{1ull << 52, 1u << 26},
                       Case{std::numeric_limits<std::uint64_t>::max(), 4294967295u}}) {
    EXPECT_EQ(integer_sqrt(c.n), c.root) << c.n;
  }
}

}  // namespace
