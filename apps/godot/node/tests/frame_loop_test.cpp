/*
 * Exercises the steps around a frame: how many ticks are due, which spot in the dish the pointer
 * means, and how the camera drifts. The tick count and the camera both keep state between calls,
 * in the accumulator passed in and in NodeState, so these tests make calls in sequence and check
 * what is left over. The pointer test depends only on the view and the pointer.
 */
#include "tavimor/node/frame_loop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include "case_name.hpp"

namespace tavimor::node {
namespace {

struct ScheduleCase {
  const char* name;
  std::int64_t ticks_per_second;
  double accumulator;
  std::vector<double> frames;
  std::vector<std::uint32_t> ticks;
  double left;
};

class NodeTickSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(NodeTickSchedule, RunsTheDueTicksAndKeepsTheRest) {
  const ScheduleCase& c = GetParam();
  double accumulator = c.accumulator;
  std::vector<std::uint32_t> ticks;
  for (double frame : c.frames)
    ticks.push_back(schedule_ticks(accumulator, frame, c.ticks_per_second));
  EXPECT_EQ(ticks, c.ticks);
  EXPECT_NEAR(accumulator, c.left, 1e-12);
}

// At ten per second 0.25 holds two intervals of 0.1 and leaves 0.05. Of the 600 due at 1024 per
// second, 500 run in the first call and the other 100 in the next, though its frame adds no time.
INSTANTIATE_TEST_SUITE_P(
    Node, NodeTickSchedule,
    ::testing::Values(
        // The excess over a whole tick is dropped, not carried.
        ScheduleCase{"one_per_second", 1, 0.0, {0.4, 0.7}, {0, 1}, 0.0},
        ScheduleCase{"ten_per_second", 10, 0.25, {0.0}, {2}, 0.05},
        // 1/1024 is exact, so 600 intervals are exactly due.
        ScheduleCase{"backlog_beyond_the_cap", 1024, 600.0 / 1024.0, {0.0, 0.0}, {500, 100}, 0.0},
        ScheduleCase{"nothing_due_yet", 8, 0.0, {0.1}, {0}, 0.1}),
    testing::CaseName{});

TEST(NodeTickBacklog, AHugeBacklogRunsTheCapEveryFrame) {
  // This is 1e33 ticks, more than a 64-bit integer holds, so the cap has to apply before any
  // conversion to one.
  double accumulator = 1e30;
  EXPECT_EQ(schedule_ticks(accumulator, 0.0, 1000), MAX_TICKS_PER_FRAME);
  double unknown = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(schedule_ticks(unknown, 0.0, 1000), 0U);
}

struct TargetCase {
  const char* name;
  Vec2f pointer;
  Vec2i target;
};

class NodePilotTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(NodePilotTarget, TruncatesAndClampsToTheDish) {
  // One pixel is 2 units across and 2.5 down, with the dish starting at pixel 40 on both axes:
  // 40.75 gives 0.75 * 2 = 1.5 and 40.2 gives 0.2 * 2.5 = 0.5.
  const ViewTransform view{{1080.0f, 880.0f}, {1000.0f, 1000.0f}, 1.0f};
  EXPECT_EQ(pilot_target(view, GetParam().pointer), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Node, NodePilotTarget,
    ::testing::Values(TargetCase{"inside", {540.0f, 440.0f}, {1000, 1000}},
                      // 1.5 and 0.5 units into the dish.
                      TargetCase{"truncated", {40.75f, 40.2f}, {1, 0}},
                      TargetCase{"far_outside", {-5000.0f, 90000.0f}, {0, 2000}},
                      TargetCase{"beyond_the_far_edge", {1e30f, -1e30f}, {2000, 0}},
                      TargetCase{"not_a_number", {std::nanf(""), 440.0f}, {0, 1000}}),
    testing::CaseName{});

TEST(NodeEaseCamera, MovesAShareOfTheWayEachFrame) {
  NodeState state;
  state.camera_center = {0.0f, 500.0f};
  state.zoom = 1.0f;
  ease_camera(state, Vec2i{100, 1500});
  // Each call covers 8 percent of the way: 0 to 100 moves by 8, 500 to 1500 by 80, and a zoom of
  // 1.12 means a target of 2.5.
  EXPECT_FLOAT_EQ(state.camera_center.x, 8.0f);
  EXPECT_FLOAT_EQ(state.camera_center.y, 580.0f);
  EXPECT_FLOAT_EQ(state.zoom, 1.12f);
  ease_camera(state, std::nullopt);
  // Without a target the camera heads back to 1000 and to zoom 1, at the same share.
  EXPECT_FLOAT_EQ(state.camera_center.x, 8.0f + 992.0f * 0.08f);
  EXPECT_FLOAT_EQ(state.zoom, 1.12f - 0.12f * 0.08f);
}

TEST(NodeEaseCamera, HoldsStillWhileThePlayerHasTheView) {
  NodeState state;
  state.manual_camera = true;
  state.camera_center = {3.0f, 4.0f};
  state.zoom = 7.0f;
  ease_camera(state, Vec2i{100, 1500});
  EXPECT_EQ(state.camera_center, (Vec2f{3.0f, 4.0f}));
  EXPECT_EQ(state.zoom, 7.0f);
}

}  // namespace
}  // namespace tavimor::node
