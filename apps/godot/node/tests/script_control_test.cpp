// A game's script steering the node and asking it about cells, without the
// mouse.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ready_node.hpp"
#include "recording_engine.hpp"
#include "tavimor/node/frame_loop.hpp"
#include "tavimor/node/mouse_input.hpp"
#include "tavimor/node/reports.hpp"
#include "tavimor/world/state_dump.hpp"

namespace tavimor::node {
namespace {

using testing::ReadyNode;
using testing::RecordingEngine;
using world::cell_stage::PilotIntent;
using world::cell_stage::state_digest;

// Empties the node's event queue, oldest first. Tests also call it and ignore the result, to
// discard what earlier setup queued, so that a later call returns only the events of the action
// under test.
std::vector<NodeEvent> take_events(CellWorldNode& node) {
  std::vector<NodeEvent> events;
  while (const std::optional<NodeEvent> event = node.take_event()) events.push_back(*event);
  return events;
}

// Finds a key by linear search and returns null when it is absent. The pointer refers into info,
// so the dictionary has to outlive it; don't pass a temporary and keep the result.
const ScriptField* field(const ScriptDictionary& info, std::string_view key) {
  const auto at =
      std::find_if(info.begin(), info.end(), [&](const auto& e) { return e.first == key; });
  return at == info.end() ? nullptr : &at->second;
}

class ScriptQueries : public ReadyNode {};

TEST_F(ScriptQueries, CellIdsAreTheLivingInAscendingOrder) {
  starve(world().cells.id(1));
  node.step_once();
  std::vector<std::int64_t> expected;
  for (const EntityId id : world().cells.ids()) expected.push_back(static_cast<std::int64_t>(id));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(node.cell_ids(), expected);
  EXPECT_EQ(node.cell_ids().size(), 5U);
}

TEST_F(ScriptQueries, CellInfoReadsEveryStoreOfTheCell) {
  for (int i = 0; i < 12; ++i) node.step_once();
  const EntityId id = world().cells.id(2);
  const ScriptDictionary info = node.cell_info(static_cast<std::int64_t>(id));
  const Vec2i at = world().cells.hot_of(id)->position;
  const Vec2i velocity = world().cells.hot_of(id)->velocity;
  const genome::Phenotype& phenotype = world().cells.hot_of(id)->phenotype;
  const std::pair<std::string_view, ScriptField> expected[] = {
      {"id", static_cast<std::int64_t>(id)},
      {"position", Vec2f{static_cast<float>(at.x), static_cast<float>(at.y)}},
      {"velocity", Vec2f{static_cast<float>(velocity.x), static_cast<float>(velocity.y)}},
      {"energy", world().cells.hot_of(id)->energy},
      {"species", static_cast<std::int64_t>(*world().cells.cold_of(id)->species)},
      {"generation", std::int64_t{world().cells.cold_of(id)->generation}},
      {"age_seconds", std::int64_t{2}},
      {"mode", std::string(cell_mode_name(phenotype.mode))},
      {"speed", std::int64_t{phenotype.speed}},
      {"vision", std::int64_t{phenotype.vision}},
      {"hearing", std::int64_t{phenotype.hearing}},
      {"smell", std::int64_t{phenotype.smell}},
      {"organelles", std::int64_t{phenotype.organelles}},
      {"limbs", std::int64_t{phenotype.limbs}},
  };
  ASSERT_EQ(info.size(), std::size(expected));
  for (const auto& [key, value] : expected) {
    const ScriptField* found = field(info, key);
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(*found, value) << key;
  }
}

TEST_F(ScriptQueries, UnknownCellsHaveNoInfoAndCannotBeSelected) {
  const EntityId dead = world().cells.id(0);
  const EntityId selected = world().cells.id(3);
  ASSERT_TRUE(node.select_cell(static_cast<std::int64_t>(selected)));
  starve(dead);
  node.step_once();
  for (const std::int64_t id : {static_cast<std::int64_t>(dead), std::int64_t{-1},
                                std::int64_t{999999}, std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_TRUE(node.cell_info(id).empty()) << id;
    EXPECT_FALSE(node.select_cell(id)) << id;
  }
  EXPECT_EQ(node.selected_id(), static_cast<std::int64_t>(selected));
}

TEST_F(ScriptQueries, SelectCellIsAClickOnItAndIsTold) {
  take_events(node);
  const EntityId id = world().cells.id(4);
  EXPECT_TRUE(node.select_cell(static_cast<std::int64_t>(id)));
  EXPECT_EQ(node.selected_id(), static_cast<std::int64_t>(id));
  EXPECT_EQ(take_events(node), std::vector<NodeEvent>{SelectionChanged{id}});
  EXPECT_TRUE(node.select_cell(static_cast<std::int64_t>(id)));
  EXPECT_TRUE(take_events(node).empty());
}

TEST_F(ScriptQueries, CellAtFollowsTheClickRule) {
  state().zoom = 3.0f;
  const EntityId id = world().cells.id(1);
  const Vec2f on_screen = screen_position(id);
  EXPECT_EQ(node.cell_at(on_screen), static_cast<std::int64_t>(id));
  const Vec2f beside{on_screen.x + PICK_RADIUS - 1.0f, on_screen.y};
  EXPECT_EQ(node.cell_at(beside),
            static_cast<std::int64_t>(*pick_cell(world(), state().view(engine.viewport), beside)));
  EXPECT_EQ(node.cell_at({-500.0f, -500.0f}), -1);
}

TEST_F(ScriptQueries, WorldAndLocalAreTheViewBothWays) {
  // Camera and zoom are moved off their defaults so that a conversion ignoring either of them
  // would fail.
  state().camera_center = {640.0f, 1210.0f};
  state().zoom = 2.5f;
  const ViewTransform view = state().view(engine.viewport);
  for (const Vec2f p : {Vec2f{0.0f, 0.0f}, Vec2f{2000.0f, 2000.0f}, Vec2f{733.5f, 12.25f}}) {
    EXPECT_EQ(node.world_to_local(p), view.to_screen(p));
    EXPECT_EQ(node.local_to_world(p), view.to_world(p));
    // The round trip goes through float multiplication and division, so it is held to a tolerance,
    // while the single conversions above must equal the view's exactly.
    const Vec2f back = node.local_to_world(node.world_to_local(p));
    EXPECT_NEAR(back.x, p.x, 0.01f);
    EXPECT_NEAR(back.y, p.y, 0.01f);
  }
}

TEST_F(ScriptQueries, PilotIdIsTheLivingPilot) {
  EXPECT_EQ(node.pilot_id(), static_cast<std::int64_t>(world().pilot_id));
  remove_cell(world().pilot_id);
  EXPECT_EQ(node.pilot_id(), -1);
}

struct IntentCase {
  Vec2f direction;
  Vec2i intent;
};

// The direction is multiplied by a power of two that brings its larger component to at least 16384
// and below 32768, which leaves the ratio intact. (3, 1) times 8192 gives (24576, 8192), and (0,
// 2000) times 16 gives (0, 32000). A zero, NaN or infinite direction gives no movement.
TEST(ScriptIntent, KeepsTheDirectionsRatioExactly) {
  constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
  constexpr float INF_F = std::numeric_limits<float>::infinity();
  const IntentCase cases[] = {
      {{0.0f, 0.0f}, {0, 0}},           {{NAN_F, 1.0f}, {0, 0}},
      {{1.0f, INF_F}, {0, 0}},          {{3.0f, 1.0f}, {24576, 8192}},
      {{0.5f, -0.25f}, {16384, -8192}}, {{-1.0f, 0.0f}, {-16384, 0}},
      {{0.0f, 2000.0f}, {0, 32000}},    {{1.0e30f, -1.0e30f}, {25849, -25849}},
  };
  for (const IntentCase& c : cases) {
    EXPECT_EQ(script_intent(c.direction), c.intent) << c.direction.x << ", " << c.direction.y;
  }
}

// A node of each kind in the same world, the script handed the offset the
// pointer gives, frame after frame.
TEST(ScriptSteering, SteersAsThePointerAtTheSameOffsets) {
  RecordingEngine pointer_engine;
  RecordingEngine script_engine;
  CellWorldNode by_pointer(pointer_engine);
  CellWorldNode by_script(script_engine);
  for (CellWorldNode* node : {&by_pointer, &by_script}) {
    node->set_hazard(40);
    node->ready();
  }
  by_script.set_pilot_input(static_cast<std::int64_t>(PilotInput::Script));
  const Vec2f pointers[] = {{900.0f, 100.0f}, {10.0f, 700.0f},   {-3000.0f, 5000.0f},
                            {540.0f, 440.0f}, {1079.0f, 879.0f}, {333.0f, 12.0f}};
  std::size_t moved = 0;
  for (int frame = 0; frame < 240; ++frame) {
    const CellWorld& world = *by_pointer.state().world;
    pointer_engine.mouse = pointers[static_cast<std::size_t>(frame / 8) % std::size(pointers)];
    if (const world::cell_stage::CellHot* pilot = world.cells.hot_of(world.pilot_id)) {
      const Vec2i* at = &pilot->position;
      const Vec2i target =
          pilot_target(by_pointer.state().view(pointer_engine.viewport), *pointer_engine.mouse);
      by_script.steer_pilot(
          {static_cast<float>(target.x - at->x), static_cast<float>(target.y - at->y)});
    }
    by_pointer.process(1.0);
    by_script.process(1.0);
    ASSERT_EQ(state_digest(*by_script.state().world), state_digest(world)) << "frame " << frame;
    if (world.pilot_intent.kind == PilotIntent::Kind::Move) ++moved;
  }
  EXPECT_GT(moved, 100U);
}

TEST_F(ScriptQueries, AZeroDirectionIdlesAndThePointerIsIgnored) {
  node.set_pilot_input(static_cast<std::int64_t>(PilotInput::Script));
  node.steer_pilot({1.0f, 0.0f});
  // A copy, so that the intent after process can be compared with what the script first set.
  // Steering takes effect at once, without waiting for a frame.
  const PilotIntent steered = world().pilot_intent;
  EXPECT_EQ(steered.kind, PilotIntent::Kind::Move);
  EXPECT_GT(steered.dx, 0);
  EXPECT_EQ(steered.dy, 0);
  // A pointer in the corner would steer the pilot there if the node still listened to the mouse.
  engine.mouse = Vec2f{0.0f, 0.0f};
  node.process(0.1);
  EXPECT_EQ(world().pilot_intent, steered);
  node.steer_pilot({0.0f, 0.0f});
  EXPECT_EQ(world().pilot_intent.kind, PilotIntent::Kind::Idle);
}

TEST_F(ScriptQueries, AReleasedWorldRunsAtTheSpeedMultiplier) {
  take_events(node);
  const EntityId pilot = world().pilot_id;
  node.set_speed_multiplier(40);
  // At multiplier 40 half a second would be 20 ticks, but while the pilot lives the multiplier is
  // not applied and no tick is due yet.
  node.process(0.5);
  EXPECT_EQ(node.tick(), 0);
  node.release_pilot();
  EXPECT_FALSE(world().has_pilot());
  EXPECT_EQ(node.pilot_id(), -1);
  EXPECT_EQ(take_events(node), std::vector<NodeEvent>{(PilotChanged{pilot, std::nullopt})});
  // The half second held while the pilot lived counts too.
  node.process(0.5);
  // The held 0.5 and the new 0.5 make one second, and at 40 ticks a second that is 40. Losing the
  // held time would give 20.
  EXPECT_EQ(node.tick(), 40);
  // With no pilot left, releasing again changes nothing and must not queue another event.
  node.release_pilot();
  EXPECT_TRUE(take_events(node).empty());
}

// Everything of the old world goes; what the game set stays.
TEST_F(ScriptQueries, NewWorldIsANodeBuiltWithThoseProperties) {
  node.set_hazard(-400);
  node.set_speed_multiplier(9);
  node.set_pilot_input(static_cast<std::int64_t>(PilotInput::Script));
  node.set_view_size({480.0f, 360.0f});
  for (int i = 0; i < 30; ++i) node.step_once();
  const EntityId selected = world().cells.id(0);
  node.select_cell(static_cast<std::int64_t>(selected));
  node.follow_selected();
  state().manual_camera = true;
  state().zoom = 4.0f;
  state().death_markers.push_back({1, 2, 3});
  state().tick_accumulator = 0.7;
  take_events(node);
  const EntityId old_pilot = world().pilot_id;

  node.new_world(7, 40);

  RecordingEngine fresh_engine;
  CellWorldNode fresh(fresh_engine);
  fresh.set_seed(7);
  fresh.set_founders(40);
  fresh.set_hazard(-400);
  fresh.ready();
  const NodeState& a = node.state();
  const NodeState& b = fresh.state();
  EXPECT_EQ(state_digest(*a.world), state_digest(*b.world));
  EXPECT_EQ(a.followed, b.followed);
  EXPECT_FALSE(a.selected);
  EXPECT_FALSE(a.followed_death);
  EXPECT_TRUE(a.death_markers.empty());
  EXPECT_TRUE(a.headings.empty());
  EXPECT_TRUE(a.previous_positions.empty());
  EXPECT_FALSE(a.manual_camera);
  EXPECT_EQ(a.camera_center, b.camera_center);
  EXPECT_EQ(a.zoom, b.zoom);
  EXPECT_EQ(a.tick_accumulator, 0.0);
  EXPECT_EQ(node.seed(), 7);
  EXPECT_EQ(node.founders(), 40);
  EXPECT_EQ(a.speed_multiplier, 9);
  EXPECT_EQ(a.pilot_input, PilotInput::Script);
  EXPECT_EQ(node.view_size(), (Vec2f{480.0f, 360.0f}));
  std::vector<NodeEvent> told;
  if (old_pilot != b.world->pilot_id) told.emplace_back(PilotChanged{old_pilot, b.world->pilot_id});
  told.emplace_back(SelectionChanged{std::nullopt});
  EXPECT_EQ(take_events(node), told);
  for (int i = 0; i < 40; ++i) {
    node.step_once();
    fresh.step_once();
  }
  EXPECT_EQ(state_digest(*a.world), state_digest(*b.world));
}

}  // namespace
}  // namespace tavimor::node
