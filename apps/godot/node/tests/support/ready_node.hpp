#pragma once
// A node that has entered the scene: its world is built and its pilot chosen.

#include <gtest/gtest.h>

#include "recording_engine.hpp"
#include "tavimor/node/cell_world_node.hpp"

namespace tavimor::node::testing {

class ReadyNode : public ::testing::Test {
 protected:
  void SetUp() override { node.ready(); }

  CellWorld& world() { return *node.state().world; }
  NodeState& state() { return node.state(); }

  void drop_pilot() { world().pilot_intent.kind = world::cell_stage::PilotIntent::Kind::None; }
  // Far enough below zero that no bite saves it in the next tick.
  void starve(EntityId id) { *world().energy.get_mut(id) = -1'000'000'000; }
  // Where the cell stands on screen now.
  Vec2f screen_position(EntityId id) {
    const Vec2i at = *world().positions.get(id);
    return state()
        .view(state().view_area(engine.viewport))
        .to_screen({static_cast<float>(at.x), static_cast<float>(at.y)});
  }

  RecordingEngine engine;
  CellWorldNode node{engine};
};

}  // namespace tavimor::node::testing
