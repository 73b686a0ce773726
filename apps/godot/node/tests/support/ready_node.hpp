#pragma once
// A node that has entered the scene: its world is built and its pilot chosen.

#include <gtest/gtest.h>

#include <array>

#include "recording_engine.hpp"
#include "tavimor/node/cell_world_node.hpp"
#include "tavimor/world/tick_phases.hpp"

namespace tavimor::node::testing {

class ReadyNode : public ::testing::Test {
 protected:
  void SetUp() override { node.ready(); }

  CellWorld& world() { return *node.state().world; }
  NodeState& state() { return node.state(); }

  void drop_pilot() { world().pilot_intent.kind = world::cell_stage::PilotIntent::Kind::None; }
  // Far enough below zero that no bite saves it in the next tick.
  void starve(EntityId id) { world().cells.hot_of(id)->energy = -1'000'000'000; }
  // Gone from the world at once, as the population cap takes a cell.
  void remove_cell(EntityId id) {
    const std::array<EntityId, 1> ids = {id};
    world::cell_stage::remove_cells(world(), ids);
  }
  // Where the cell stands on screen now.
  Vec2f screen_position(EntityId id) {
    const Vec2i at = world().cells.hot_of(id)->position;
    return state()
        .view(state().view_area(engine.viewport))
        .to_screen({static_cast<float>(at.x), static_cast<float>(at.y)});
  }

  RecordingEngine engine;
  CellWorldNode node{engine};
};

}  // namespace tavimor::node::testing
