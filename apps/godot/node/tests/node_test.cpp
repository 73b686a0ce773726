#include "tavimor/node/cell_world_node.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "case_name.hpp"
#include "ready_node.hpp"
#include "recording_engine.hpp"

namespace tavimor::node {
namespace {

using testing::Extent;
using testing::RecordingEngine;
using world::cell_stage::TICKS_PER_HOUR;

std::vector<std::pair<EntityId, Vec2i>> positions_of(const CellWorld& world) {
  std::vector<std::pair<EntityId, Vec2i>> positions;
  for (std::size_t row = 0; row < world.cells.size(); ++row) {
    positions.emplace_back(world.cells.id(row), world.cells.hot()[row].position);
  }
  return positions;
}

class NodeFrameLoop : public testing::ReadyNode {};

// accumulator and left are seconds not yet turned into ticks, before and after the frames; ticks
// is the total over all of them.
struct LoopCase {
  const char* name;
  bool pilot;
  std::int64_t multiplier;
  double accumulator;
  std::vector<double> frames;
  std::uint64_t ticks;
  double left;
};

class NodeFrameLoopCases : public testing::ReadyNode,
                           public ::testing::WithParamInterface<LoopCase> {};

TEST_P(NodeFrameLoopCases, RunsTheDueTicks) {
  const LoopCase& c = GetParam();
  if (!c.pilot) drop_pilot();
  node.set_speed_multiplier(c.multiplier);
  state().tick_accumulator = c.accumulator;
  for (double frame : c.frames) node.process(frame);
  EXPECT_EQ(world().tick, c.ticks);
  EXPECT_NEAR(state().tick_accumulator, c.left, 1e-12);
  EXPECT_EQ(engine.redraws, static_cast<int>(c.frames.size()));
}

// At 10 ticks per second, 0.25 seconds make two ticks and leave 0.05. With 600 ticks due, one
// frame runs 500 and keeps 100/1024 of a second, which a second frame works off. Frames of 0.4 and
// 0.7 add up to 1.1 seconds, yet only one tick runs and nothing is left: the surplus over a second
// is not carried.
INSTANTIATE_TEST_SUITE_P(
    Node, NodeFrameLoopCases,
    ::testing::Values(
        LoopCase{"one_per_second", false, 1, 0.0, {0.4, 0.7}, 1, 0.0},
        LoopCase{"ten_per_second", false, 10, 0.25, {0.0}, 2, 0.05},
        LoopCase{"backlog_beyond_the_cap", false, 1024, 600.0 / 1024.0, {0.0}, 500, 100.0 / 1024.0},
        LoopCase{"backlog_worked_off", false, 1024, 600.0 / 1024.0, {0.0, 0.0}, 600, 0.0},
        // A living pilot runs the world at one tick per second.
        LoopCase{"pilot_ignores_the_multiplier", true, 8, 0.0, {0.5, 0.6}, 1, 0.0},
        LoopCase{"pilot_waits_for_a_second", true, 8, 0.0, {0.9}, 0, 0.9}),
    testing::CaseName{});

TEST_F(NodeFrameLoop, WithoutAutoStepOnlyTheCameraMoves) {
  node.set_auto_step(false);
  const Vec2f camera = state().camera_center;
  node.process(5.0);
  node.process(5.0);
  EXPECT_EQ(world().tick, 0U);
  EXPECT_EQ(state().tick_accumulator, 0.0);
  EXPECT_NE(state().camera_center, camera);
  EXPECT_GT(state().zoom, 1.0f);
  EXPECT_EQ(engine.redraws, 2);
}

TEST_F(NodeFrameLoop, TheCameraEasesTowardTheFollowedCell) {
  node.set_auto_step(false);
  const Vec2i pilot = world().cells.hot_of(world().pilot_id)->position;
  node.process(0.0);
  EXPECT_FLOAT_EQ(state().camera_center.x,
                  1000.0f + (static_cast<float>(pilot.x) - 1000.0f) * 0.08f);
  EXPECT_FLOAT_EQ(state().zoom, 1.0f + 1.5f * 0.08f);
}

TEST_F(NodeFrameLoop, ThePointerFarOutsideSteersTowardTheDishEdge) {
  node.set_auto_step(false);
  const Vec2i pilot = world().cells.hot_of(world().pilot_id)->position;
  CellWorld expected = world();
  expected.set_pilot_intent(2000 - pilot.x, 0 - pilot.y);
  engine.mouse = Vec2f{1e7f, -1e7f};
  node.process(0.0);
  EXPECT_EQ(world().pilot_intent, expected.pilot_intent);
}

TEST_F(NodeFrameLoop, WithoutAViewportThePilotIsNotSteeredButStillFollowed) {
  node.set_auto_step(false);
  node.stop_following();
  const auto intent = world().pilot_intent;
  engine.mouse.reset();
  node.process(0.0);
  EXPECT_EQ(world().pilot_intent, intent);
  EXPECT_EQ(state().followed, world().pilot_id);
}

TEST_F(NodeFrameLoop, ReadyFollowsThePilot) {
  EXPECT_TRUE(world().has_pilot());
  EXPECT_EQ(state().followed, world().pilot_id);
  EXPECT_TRUE(node.pilot_alive());
}

class NodeAdvance : public testing::ReadyNode {};

TEST_F(NodeAdvance, TheFollowedCellsDeathIsReportedOnceWithAMarker) {
  for (int i = 0; i < 12; ++i) node.step_once();
  const EntityId followed = *state().followed;
  EXPECT_EQ(state().followed_age, 2U);
  const Vec2i last = world().cells.hot_of(followed)->position;
  starve(followed);
  engine.clock_msec = 4242;
  node.step_once();
  EXPECT_FALSE(state().followed.has_value());
  EXPECT_EQ(node.followed_death_age(), 2);
  EXPECT_EQ(node.followed_id(), -1);
  EXPECT_NE(std::find(state().death_markers.begin(), state().death_markers.end(),
                      DeathMarker{last.x, last.y, 4242}),
            state().death_markers.end());
  EXPECT_EQ(node.take_followed_death_id(), static_cast<std::int64_t>(followed));
  EXPECT_EQ(node.take_followed_death_id(), -1);
  EXPECT_EQ(node.followed_death_age(), 2);
}

TEST_F(NodeAdvance, HeadingsFollowMovementAndStayWhileStill) {
  std::size_t still = 0;
  std::size_t moved = 0;
  for (int t = 0; t < 200; ++t) {
    const world::cell_stage::CellTable before = world().cells;
    const auto before_headings = state().headings;
    node.step_once();
    for (std::size_t row = 0; row < world().cells.size(); ++row) {
      const EntityId id = world().cells.id(row);
      const Vec2i at = world().cells.hot()[row].position;
      const world::cell_stage::CellHot* was_cell = before.hot_of(id);
      if (was_cell == nullptr) continue;
      const Vec2i* was = &was_cell->position;
      if (*was == at) {
        ++still;
        EXPECT_EQ(state().headings.count(id), before_headings.count(id));
        if (before_headings.count(id) != 0) {
          EXPECT_EQ(state().headings.at(id), before_headings.at(id));
        }
      } else {
        ++moved;
        EXPECT_EQ(state().headings.at(id),
                  std::atan2(static_cast<float>(at.y - was->y), static_cast<float>(at.x - was->x)));
      }
    }
    EXPECT_LE(state().headings.size(), world().cells.size());
  }
  EXPECT_GT(still, 0U);
  EXPECT_GT(moved, 0U);
}

TEST_F(NodeAdvance, ANewbornHasNoHeadingAndTheDeadLoseTheirs) {
  node.step_once();
  const EntityId parent = world().cells.id(0);
  const EntityId doomed = world().cells.id(1);
  world().cells.hot_of(parent)->energy = 200000;
  starve(doomed);
  const EntityId newborn = world().next_id;
  node.step_once();
  ASSERT_TRUE(world().cells.contains(newborn));
  EXPECT_EQ(state().headings.count(newborn), 0U);
  EXPECT_EQ(state().headings.count(doomed), 0U);
  EXPECT_FALSE(world().cells.contains(doomed));
}

TEST_F(NodeAdvance, StepOnceKeepsTheSnapshotAndTheAccumulator) {
  node.set_auto_step(false);
  state().tick_accumulator = 0.3;
  node.snapshot_previous_positions();
  const auto snapshot = state().previous_positions;
  node.step_once();
  node.step_once();
  EXPECT_EQ(world().tick, 2U);
  EXPECT_EQ(state().previous_positions, snapshot);
  EXPECT_EQ(state().tick_accumulator, 0.3);
}

TEST_F(NodeAdvance, ABatchIsDrawnFromTheSnapshotAtItsStart) {
  drop_pilot();
  node.set_speed_multiplier(100);
  const std::vector<std::pair<EntityId, Vec2i>> start = positions_of(world());
  node.process(0.105);
  EXPECT_EQ(world().tick, 10U);
  for (const auto& [id, at] : start) EXPECT_EQ(state().previous_positions.at(id), at);
}

// A hidden node is never drawn; its markers must still expire.
TEST_F(NodeFrameLoop, FadedDeathMarkersGoWithoutADraw) {
  node.set_auto_step(false);
  engine.clock_msec = 10000;
  // The ages are 1000, 649 and 10 ms against a life of 650, so only the first is gone. The clock
  // stands still over the three frames, which shows that age comes from it and not from frame
  // time.
  state().death_markers = {{500, 500, 9000}, {600, 600, 9351}, {700, 700, 9990}};
  for (int frame = 0; frame < 3; ++frame) node.process(0.016);
  EXPECT_EQ(state().death_markers, (std::vector<DeathMarker>{{600, 600, 9351}, {700, 700, 9990}}));
  engine.clock_msec = 20000;
  node.process(0.016);
  EXPECT_TRUE(state().death_markers.empty());
}

// A frame without a tick due keeps the snapshot, so the cells go on sliding
// from where the last tick took them from.
TEST_F(NodeAdvance, AFrameWithoutATickKeepsTheSnapshot) {
  drop_pilot();
  node.set_speed_multiplier(1);
  const std::vector<std::pair<EntityId, Vec2i>> start = positions_of(world());
  node.process(1.0);
  ASSERT_EQ(world().tick, 1U);
  ASSERT_NE(positions_of(world()), start) << "no cell moved, so the snapshot shows nothing";
  const auto headings = state().previous_headings;
  node.process(0.3);
  ASSERT_EQ(world().tick, 1U);
  for (const auto& [id, at] : start) EXPECT_EQ(state().previous_positions.at(id), at) << id;
  EXPECT_EQ(state().previous_headings, headings);
}

class NodeDrawing : public testing::ReadyNode {};

TEST(NodeDrawingWithoutAWorld, DrawsNothing) {
  RecordingEngine engine;
  CellWorldNode node(engine);
  node.draw();
  node.process(0.5);
  EXPECT_TRUE(engine.frames.empty());
  EXPECT_EQ(engine.redraws, 1);
  EXPECT_EQ(node.state().camera_center, (Vec2f{1000.0f, 1000.0f}));
}

// These have to match the painted colours, because span_of and extent_of find a layer in the
// recorded triangles by its colour.
constexpr Colour DAY_TINT{0.12f, 0.27f, 0.25f, 0.18f};
constexpr Colour NIGHT_TINT{0.01f, 0.02f, 0.04f, 0.35f};
constexpr Colour SHELTER_RING{0.6f, 0.9f, 1.0f, 0.4f};
constexpr Colour PILOT_RING{0.341f, 0.902f, 0.722f, 0.9f};
constexpr Colour SELECTION_RING{0.917f, 1.0f, 0.965f, 0.85f};
// 10 ms into a marker's 650: alpha 0.5 * (1 - 10/650).
constexpr Colour YOUNG_MARKER{0.91f, 0.4f, 0.48f, 0.5f * (1.0f - 10.0f / 650.0f)};

// The whole frame reaches the engine at once, each layer over the one before.
TEST_F(NodeDrawing, PaintsTheFrameInOneCallInItsOrder) {
  world().tick = 12 * TICKS_PER_HOUR;
  engine.clock_msec = 10000;
  state().death_markers = {{500, 500, 9990}, {600, 600, 9000}};
  node.draw();
  ASSERT_EQ(engine.frames.size(), 1U);
  const testing::Frame& frame = engine.frames[0];
  const std::vector<testing::Triangle> all = frame.triangles();
  ASSERT_GE(all.size(), 2U);
  // The background: two triangles over the whole viewport.
  EXPECT_EQ(frame.span_of(DAY_TINT), (std::pair<std::size_t, std::size_t>{0, 1}));
  EXPECT_EQ(frame.extent_of(DAY_TINT).size(), engine.viewport);
  const auto shelters = frame.span_of(SHELTER_RING);
  const std::uint64_t species = *world().cells.cold_of(world().cells.id(0))->species;
  const float hue = static_cast<float>((species * 0x9E3779B1ULL) % 360ULL) / 360.0f;
  const auto body = frame.span_of(hsv_colour(hue, 0.65f, 0.82f));
  const auto marker = frame.span_of(YOUNG_MARKER);
  ASSERT_TRUE(shelters);
  ASSERT_TRUE(body);
  ASSERT_TRUE(marker);
  EXPECT_LT(shelters->second, body->first);
  // Only the marker still fading is drawn, last, around where its cell died.
  EXPECT_EQ(marker->second, all.size() - 1);
  EXPECT_EQ(state().death_markers.size(), 1U);
  const Vec2f died = state().view(engine.viewport).to_screen({500.0f, 500.0f});
  const Extent ring = frame.extent_of(YOUNG_MARKER);
  const float radius = 6.0f + 22.0f * (10.0f / 650.0f);
  EXPECT_NEAR(ring.centre().x, died.x, 0.5f);
  EXPECT_NEAR(ring.centre().y, died.y, 0.5f);
  // Its 24 points do not all sit on the axes; a wrong radius is off by far more.
  EXPECT_NEAR(ring.size().x, 2.0f * radius + 1.0f, 0.2f);
  // Every index names a vertex, and every vertex has its colour.
  EXPECT_EQ(frame.points.size(), frame.colours.size());
  EXPECT_EQ(frame.indices.size() % 3, 0U);
}

TEST_F(NodeDrawing, NightHasTheDarkerTint) {
  node.draw();
  ASSERT_EQ(engine.frames.size(), 1U);
  EXPECT_EQ(engine.frames[0].span_of(NIGHT_TINT), (std::pair<std::size_t, std::size_t>{0, 1}));
  EXPECT_FALSE(engine.frames[0].span_of(DAY_TINT));
}

TEST_F(NodeDrawing, ACellMissingFromTheSnapshotIsDrawnWhereItIs) {
  node.set_auto_step(false);
  // Half a tick has passed, so drawing blends the snapshot with the current place. The pilot has
  // no snapshot entry, and a default of (0, 0) would pull its ring away from the cell.
  state().tick_accumulator = 0.5;
  const EntityId pilot = world().pilot_id;
  node.draw();
  const Extent ring = engine.frames.at(0).extent_of(PILOT_RING);
  ASSERT_FALSE(ring.empty());
  const Vec2f at = screen_position(pilot);
  EXPECT_NEAR(ring.centre().x, at.x, 0.5f);
  EXPECT_NEAR(ring.centre().y, at.y, 0.5f);
}

TEST_F(NodeDrawing, ASelectedIdWithoutACellDrawsNoSelectionRing) {
  state().selected = world().pilot_id;
  node.draw();
  EXPECT_TRUE(engine.frames.at(0).span_of(SELECTION_RING));
  state().selected = 999999;
  node.draw();
  EXPECT_FALSE(engine.frames.at(1).span_of(SELECTION_RING));
}

class NodeMouseInput : public testing::ReadyNode {};

TEST_F(NodeMouseInput, AClickSelectsTheNearestCellAndEmptySpaceClears) {
  const EntityId target = world().cells.id(2);
  const Vec2f at = screen_position(target);
  testing::feed(node, {testing::left_press(at), testing::left_release(at)});
  EXPECT_EQ(node.selected_id(), static_cast<std::int64_t>(target));
  testing::feed(
      node, {testing::left_press({-500.0f, -500.0f}), testing::left_release({-500.0f, -500.0f})});
  EXPECT_EQ(node.selected_id(), -1);
  EXPECT_FALSE(state().selected.has_value());
}

TEST_F(NodeMouseInput, APressThatWanderedPansAndDoesNotSelect) {
  const EntityId target = world().cells.id(0);
  const Vec2f at = screen_position(target);
  state().selected = 4;
  const Vec2f camera = state().camera_center;
  testing::feed(node, {testing::left_press(at), testing::motion({at.x + 7.0f, at.y})});
  EXPECT_TRUE(state().manual_camera);
  EXPECT_FLOAT_EQ(state().camera_center.x, camera.x - 7.0f * 2000.0f / 1000.0f);
  testing::feed(node, {testing::motion(at), testing::left_release(at)});
  EXPECT_EQ(state().camera_center, camera);
  EXPECT_EQ(state().selected, 4U);
  EXPECT_FALSE(state().camera_drag.has_value());
}

TEST_F(NodeMouseInput, SixPixelsOfTravelIsStillAClick) {
  const EntityId target = world().cells.id(1);
  const Vec2f at = screen_position(target);
  const Vec2f camera = state().camera_center;
  testing::feed(node, {testing::left_press({at.x - 6.0f, at.y}), testing::motion(at),
                       testing::left_release(at)});
  EXPECT_FALSE(state().manual_camera);
  EXPECT_EQ(state().camera_center, camera);
  EXPECT_EQ(node.selected_id(), static_cast<std::int64_t>(target));
}

struct PickCase {
  const char* name;
  Vec2i lower;
  Vec2i higher;
  float zoom;
  bool lower_wins;
};

class NodePicking : public testing::ReadyNode, public ::testing::WithParamInterface<PickCase> {};

TEST_P(NodePicking, ChoosesTheNearerAndTheLowerIdOnTies) {
  const PickCase& c = GetParam();
  for (world::cell_stage::CellHot& cell : world().cells.hot()) cell.position = {0, 0};
  const EntityId lower = world().cells.id(1);
  const EntityId higher = world().cells.id(4);
  world().cells.hot_of(lower)->position = c.lower;
  world().cells.hot_of(higher)->position = c.higher;
  state().zoom = c.zoom;
  const Vec2f centre{540.0f, 440.0f};
  testing::feed(node, {testing::left_press(centre), testing::left_release(centre)});
  EXPECT_EQ(state().selected, c.lower_wins ? lower : higher);
}

// At zoom 1 a world unit is half a pixel across and 0.4 down.
INSTANTIATE_TEST_SUITE_P(
    Node, NodePicking,
    ::testing::Values(PickCase{"tie", {1020, 1000}, {980, 1000}, 1.0f, true},
                      PickCase{"higher_nearer", {1020, 1000}, {1000, 1020}, 1.0f, false},
                      PickCase{"lower_nearer", {1010, 1000}, {1000, 1030}, 1.0f, true},
                      // 10 units are 50 pixels at zoom 10: out of reach.
                      PickCase{"radius_in_pixels", {1010, 1000}, {1000, 1006}, 10.0f, false}),
    testing::CaseName{});

// The pick radius includes its boundary: at zoom 1, 52 units across are
// exactly 26 pixels.
TEST_F(NodeMouseInput, ACellExactlyAtThePickRadiusIsSelected) {
  const EntityId target = world().cells.id(2);
  for (const int x : {1052, 1053}) {
    for (world::cell_stage::CellHot& cell : world().cells.hot()) cell.position = {0, 0};
    world().cells.hot_of(target)->position = {x, 1000};
    state().zoom = 1.0f;
    state().selected.reset();
    const Vec2f click{540.0f, 440.0f};
    testing::feed(node, {testing::left_press(click), testing::left_release(click)});
    EXPECT_EQ(state().selected, x == 1052 ? std::optional<EntityId>(target) : std::nullopt) << x;
  }
}

TEST_F(NodeMouseInput, NothingInReachAtHighZoomClearsTheSelection) {
  state().selected = world().cells.id(0);
  for (world::cell_stage::CellHot& cell : world().cells.hot()) cell.position = {1010, 1000};
  state().zoom = 10.0f;
  testing::feed(node,
                {testing::left_press({540.0f, 440.0f}), testing::left_release({540.0f, 440.0f})});
  EXPECT_FALSE(state().selected.has_value());
}

struct ZoomCase {
  const char* name;
  float from;
  std::int64_t button;
  bool pressed;
  float to;
  bool manual;
};

class NodeWheelZoom : public testing::ReadyNode, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(NodeWheelZoom, StepsWithinTheBounds) {
  const ZoomCase& c = GetParam();
  state().zoom = c.from;
  node.unhandled_input(MouseButton{c.button, c.pressed, false, {}});
  EXPECT_FLOAT_EQ(state().zoom, c.to);
  EXPECT_EQ(state().manual_camera, c.manual);
}

INSTANTIATE_TEST_SUITE_P(
    Node, NodeWheelZoom,
    ::testing::Values(ZoomCase{"up", 1.0f, MOUSE_BUTTON_WHEEL_UP, true, 1.12f, true},
                      ZoomCase{"down", 1.0f, MOUSE_BUTTON_WHEEL_DOWN, true, 1.0f / 1.12f, true},
                      ZoomCase{"up_capped", 9.5f, MOUSE_BUTTON_WHEEL_UP, true, 10.0f, true},
                      ZoomCase{"down_capped", 0.42f, MOUSE_BUTTON_WHEEL_DOWN, true, 0.4f, true},
                      ZoomCase{"release_ignored", 2.0f, MOUSE_BUTTON_WHEEL_UP, false, 2.0f, false},
                      ZoomCase{"other_button_ignored", 2.0f, 2, true, 2.0f, false}),
    testing::CaseName{});

TEST_F(NodeMouseInput, ADoubleClickResetsTheViewAndItsReleaseSelectsNothing) {
  state().camera_center = {10.0f, 20.0f};
  state().zoom = 4.0f;
  state().manual_camera = true;
  state().selected = 3;
  const Vec2f at = screen_position(world().cells.id(0));
  testing::feed(node, {testing::left_press(at), testing::left_double_click(at)});
  EXPECT_EQ(state().camera_center, (Vec2f{1000.0f, 1000.0f}));
  EXPECT_EQ(state().zoom, 1.0f);
  EXPECT_FALSE(state().manual_camera);
  EXPECT_FALSE(state().camera_drag.has_value());
  testing::feed(node, {testing::left_release(at)});
  EXPECT_EQ(state().selected, 3U);
}

TEST(NodeMouseInputWithoutAWorld, AClickNeitherSelectsNorClears) {
  RecordingEngine engine;
  CellWorldNode node(engine);
  // With a world, a click on empty space clears the selection; without one, ready never having
  // run, it has to stay.
  node.state().selected = 5;
  testing::feed(node, {testing::left_press({1.0f, 1.0f}), testing::left_release({1.0f, 1.0f})});
  EXPECT_EQ(node.state().selected, 5U);
}

}  // namespace
}  // namespace tavimor::node
