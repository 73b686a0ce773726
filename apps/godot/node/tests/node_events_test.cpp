#include "tavimor/node/node_events.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "recording_engine.hpp"
#include "tavimor/node/cell_world_node.hpp"
#include "tavimor/node/node_methods.hpp"

namespace tavimor::node {
namespace {

using testing::feed;
using testing::left_press;
using testing::left_release;
using testing::RecordingEngine;
using Events = std::vector<NodeEvent>;

// Taking an event removes it, so the loop ends at the first empty optional and a second call
// returns only what was queued since. The tests use that second, empty result as proof that
// nothing is repeated.
Events take_events(CellWorldNode& node) {
  Events events;
  while (std::optional<NodeEvent> event = node.take_event()) events.push_back(*event);
  return events;
}

TEST(NodeEvents, ReadyAnnouncesTheFirstPilot) {
  RecordingEngine engine;
  CellWorldNode node(engine);
  EXPECT_TRUE(take_events(node).empty());
  node.ready();
  EXPECT_EQ(take_events(node), (Events{PilotChanged{std::nullopt, node.state().world->pilot_id}}));
  EXPECT_TRUE(take_events(node).empty());
}

struct Cast {
  EntityId pilot = 0;
  EntityId followed = 0;
  EntityId selected = 0;
  EntityId new_species = 0;
};

// A dish where something happens in several ticks: the pilot is dropped, one
// cell is far from every species, and the cells starve one after another
// under a steady hazard, the followed one first, then the selected one, which
// a click selected.
Cast eventful_dish(CellWorldNode& node, const RecordingEngine& engine) {
  node.ready();
  (void)take_events(node);
  CellWorld& world = *node.state().world;
  const auto cells = world.cells.ids();
  const Cast cast{world.pilot_id, cells[0], cells[1], cells[2]};
  const Vec2i cell = world.cells.hot_of(cast.selected)->position;
  const Vec2f at = node.state()
                       .view(engine.viewport)
                       .to_screen({static_cast<float>(cell.x), static_cast<float>(cell.y)});
  feed(node, {left_press(at), left_release(at)});
  EXPECT_EQ(take_events(node), (Events{SelectionChanged{cast.selected}}));
  node.state().followed = cast.followed;
  world.pilot_intent.kind = world::cell_stage::PilotIntent::Kind::None;
  world.cells.changed_genome(*world.cells.row_of(cast.new_species)) =
      world::cell_stage::genesis_genome(WORLD_SEED + 1);
  world.cells.cold_of(cast.new_species)->species.reset();
  world.hazard = 1000;
  for (const EntityId id : world.cells.ids()) {
    world.cells.hot_of(id)->energy = id == cast.followed ? 2000 : id == cast.selected ? 5000 : 9000;
  }
  return cast;
}

TEST(NodeEvents, OneFrameOfManyTicksTellsEachEventOnceInTickOrder) {
  RecordingEngine engine;
  CellWorldNode node(engine);
  const Cast cast = eventful_dish(node, engine);
  node.set_speed_multiplier(500);
  node.process(1.0);
  const CellWorld& world = *node.state().world;
  ASSERT_EQ(world.tick, 500U);
  EXPECT_EQ(world.cells.size(), 0U);
  const auto died = [&](EntityId id) { return *world.death_tick(id); };
  ASSERT_LT(died(cast.followed), died(cast.selected));
  std::uint64_t last_death = 0;
  for (std::size_t i = 0; i < world.ancestry.size(); ++i)
    last_death = std::max(last_death, died(world.ancestry[i].id));
  const Events events = take_events(node);
  ASSERT_EQ(events.size(), 5U);
  const auto* founded = std::get_if<SpeciesFounded>(&events[0]);
  ASSERT_NE(founded, nullptr);
  EXPECT_EQ(founded->tick, 1U);
  EXPECT_EQ(events[1], (NodeEvent{PilotChanged{cast.pilot, std::nullopt}}));
  EXPECT_EQ(events[2], (NodeEvent{FollowedCellDied{cast.followed}}));
  EXPECT_EQ(events[3], (NodeEvent{SelectionChanged{std::nullopt}}));
  EXPECT_EQ(events[4], (NodeEvent{Extinct{last_death}}));
  EXPECT_EQ(node.species_founded_total(), 1);
  EXPECT_TRUE(take_events(node).empty());
}

TEST(NodeEvents, AFrameTellsWhatItsTicksTellOneByOne) {
  RecordingEngine frame_engine;
  CellWorldNode frame(frame_engine);
  (void)eventful_dish(frame, frame_engine);
  frame.set_speed_multiplier(500);
  frame.process(1.0);

  RecordingEngine engine;
  CellWorldNode ticks(engine);
  (void)eventful_dish(ticks, engine);
  Events told;
  for (int tick = 0; tick < 500; ++tick) {
    ticks.step_once();
    for (const NodeEvent& event : take_events(ticks)) told.push_back(event);
  }
  EXPECT_EQ(take_events(frame), told);
}

bool has_living_child(const CellWorld& world, EntityId parent) {
  for (std::size_t i = 0; i < world.ancestry.size(); ++i) {
    const auto& record = world.ancestry[i];
    if (record.parent == parent && world.cells.contains(record.id)) return true;
  }
  return false;
}

TEST(NodeEvents, ADeadPilotsHeirIsNamedWithIt) {
  RecordingEngine engine;
  CellWorldNode node(engine);
  node.set_hazard(-400);
  node.ready();
  CellWorld& world = *node.state().world;
  const EntityId pilot = world.pilot_id;
  for (int tick = 0; tick < 5000 && !has_living_child(world, pilot); ++tick) node.step_once();
  ASSERT_TRUE(has_living_child(world, pilot));
  (void)take_events(node);
  world.cells.hot_of(pilot)->energy = -1'000'000'000;
  node.step_once();
  ASSERT_TRUE(node.pilot_alive());
  ASSERT_NE(world.pilot_id, pilot);
  const Events events = take_events(node);
  EXPECT_EQ(events, (Events{FollowedCellDied{pilot}, PilotChanged{pilot, world.pilot_id}}));
}

TEST(NodeEvents, DeselectTellsNoneOnceAndSignalsCarryMinusOneForNone) {
  RecordingEngine engine;
  CellWorldNode node(engine);
  node.ready();
  (void)take_events(node);
  node.deselect();
  EXPECT_TRUE(take_events(node).empty());
  const EntityId cell = node.state().world->cells.id(0);
  node.state().selected = cell;
  node.deselect();
  node.state().selected = cell;
  node.step_once();
  node.deselect();
  node.deselect();
  const Events events = take_events(node);
  EXPECT_EQ(events, (Events{SelectionChanged{cell}, SelectionChanged{std::nullopt}}));
  const SignalCall none = signal_call(events[1]);
  EXPECT_EQ(none.signal->name, "selection_changed");
  EXPECT_EQ(std::vector<std::int64_t>(none.arguments().begin(), none.arguments().end()),
            std::vector<std::int64_t>{-1});
}

}  // namespace
}  // namespace tavimor::node
