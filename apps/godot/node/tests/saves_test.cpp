// A game saved and loaded into another node goes on as if it had never
// stopped; a save that cannot be read leaves the node as it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "recording_engine.hpp"
#include "tavimor/node/cell_world_node.hpp"
#include "tavimor/world/state_dump.hpp"
#include "tavimor/world_io/save_format.hpp"

namespace tavimor::node {
namespace {

using testing::RecordingEngine;
using world::cell_stage::state_digest;

ScriptBytes bytes_of(const std::string& text) { return {text.begin(), text.end()}; }
std::string text_of(const ScriptBytes& bytes) { return {bytes.begin(), bytes.end()}; }

// One frame without ticks (the script's steering is applied) and one tick.
void frame_and_tick(CellWorldNode& node) {
  node.process(0.0);
  node.step_once();
}

// A game in the middle of things: a steered pilot, a hazard, a cell
// selected, the camera zoomed by hand and the clock set by the game.
void play(CellWorldNode& node, RecordingEngine& engine) {
  node.ready();
  node.set_auto_step(false);
  node.set_speed_multiplier(7);
  node.set_pilot_input(static_cast<std::int64_t>(PilotInput::Script));
  node.steer_pilot({3.0f, -1.0f});
  node.set_hazard(-40);
  for (int i = 0; i < 40; ++i) frame_and_tick(node);
  node.select_cell(node.cell_ids().back());
  testing::feed(node, {testing::wheel_notch(MOUSE_BUTTON_WHEEL_UP)});
  engine.clock_msec = 5000;
  while (node.take_event()) {
  }
}

TEST(NodeSaves, ALoadedGameRunsOnAsTheStraightRunTickForTick) {
  RecordingEngine engine;
  CellWorldNode straight(engine);
  play(straight, engine);
  const ScriptBytes save = straight.save_state();

  RecordingEngine other_engine;
  CellWorldNode resumed(other_engine);
  resumed.set_seed(99);
  resumed.ready();
  const std::int64_t pilot_before = resumed.pilot_id();
  while (resumed.take_event()) {
  }
  ASSERT_EQ(resumed.load_state(save), ENGINE_OK);
  EXPECT_TRUE(other_engine.errors.empty());
  EXPECT_EQ(resumed.save_state(), save);
  const std::optional<NodeEvent> told = resumed.take_event();
  ASSERT_TRUE(told && std::holds_alternative<PilotChanged>(*told));
  EXPECT_EQ(std::get<PilotChanged>(*told).previous, static_cast<EntityId>(pilot_before));
  EXPECT_EQ(std::get<PilotChanged>(*told).current, static_cast<EntityId>(straight.pilot_id()));
  EXPECT_EQ(resumed.selected_id(), straight.selected_id());
  EXPECT_EQ(resumed.state().zoom, straight.state().zoom);
  EXPECT_TRUE(resumed.state().manual_camera);
  EXPECT_EQ(resumed.seed(), straight.seed());
  EXPECT_EQ(resumed.speed_multiplier(), 7);
  EXPECT_FALSE(resumed.auto_step());
  EXPECT_EQ(resumed.hazard(), -40);
  for (int i = 0; i < 80; ++i) {
    frame_and_tick(straight);
    frame_and_tick(resumed);
    ASSERT_EQ(state_digest(*resumed.state().world), state_digest(*straight.state().world))
        << "tick " << straight.tick();
  }
  EXPECT_EQ(resumed.save_state(), straight.save_state());
}

// A game may load its save into a node before adding it to the scene.
TEST(NodeSaves, ASaveLoadedBeforeTheNodeEntersTheTreeIsTheWorldItPlays) {
  RecordingEngine engine;
  CellWorldNode straight(engine);
  play(straight, engine);
  const ScriptBytes save = straight.save_state();
  RecordingEngine other_engine;
  CellWorldNode early(other_engine);
  ASSERT_EQ(early.load_state(save), ENGINE_OK);
  early.ready();
  EXPECT_EQ(early.save_state(), save);
}

// A replay could not say where its world went, so a load waits for the
// recording to stop; the recording goes on untouched.
TEST(NodeSaves, ALoadWhileRecordingIsRefused) {
  RecordingEngine engine;
  CellWorldNode node(engine);
  play(node, engine);
  const ScriptBytes save = node.save_state();
  node.start_recording();
  node.step_once();
  EXPECT_EQ(node.load_state(save), ENGINE_ERR_BUSY);
  EXPECT_EQ(engine.errors,
            std::vector<std::string>{"CellWorldNode.load_state: recording is on; stop it first"});
  EXPECT_EQ(node.tick(), 41);
  EXPECT_FALSE(node.stop_recording().empty());
  EXPECT_EQ(node.load_state(save), ENGINE_OK);
}

TEST(NodeSaves, AGameLoadsWhatTheRunnerDumped) {
  CellWorld run(0xC0FFEE5EED, 6);
  world::cell_stage::designate_pilot(run);
  run.hazard = 25;
  for (int i = 0; i < 30; ++i) run.step();
  RecordingEngine engine;
  CellWorldNode node(engine);
  node.set_founders(9);
  node.ready();
  ASSERT_EQ(node.load_state(bytes_of(world_io::dump_file(run))), ENGINE_OK);
  EXPECT_EQ(world::cell_stage::state_dump(*node.state().world), world::cell_stage::state_dump(run));
  EXPECT_EQ(node.followed_id(), static_cast<std::int64_t>(run.pilot_id));
  EXPECT_EQ(node.founders(), 9);
  EXPECT_EQ(node.hazard(), 25);
  for (int i = 0; i < 20; ++i) {
    node.step_once();
    run.step();
  }
  EXPECT_EQ(state_digest(*node.state().world), state_digest(run));
}

struct HostileSave {
  std::string_view name;
  std::function<std::string(const std::string& save)> edit;
  std::int64_t error;
  std::string_view line_start;
};

TEST(NodeSaves, ARefusedSaveLeavesTheNodeAsItWas) {
  const auto replaced = [](std::string_view from, std::string_view to) {
    return [from, to](std::string save) { return save.replace(save.find(from), from.size(), to); };
  };
  const HostileSave cases[] = {
      {"nothing", [](const std::string&) { return std::string(); }, ENGINE_ERR_FILE_CORRUPT,
       "CellWorldNode.load_state: "},
      {"cut short", [](const std::string& save) { return save.substr(0, save.size() - 200); },
       ENGINE_ERR_FILE_CORRUPT, "CellWorldNode.load_state: "},
      {"another version", replaced("tavimor-save 1\n", "tavimor-save 2\n"), ENGINE_ERR_INVALID_DATA,
       "CellWorldNode.load_state: version: '2' is not 1"},
      {"founders edited", replaced("\"founders\":6", "\"founders\":600"), ENGINE_ERR_INVALID_DATA,
       "CellWorldNode.load_state: node.founders: is out of range"},
      {"the world's tick edited", replaced("{\"tick\":", "{\"tick\":-"), ENGINE_ERR_INVALID_DATA,
       "CellWorldNode.load_state: tick: "},
  };
  for (const HostileSave& c : cases) {
    RecordingEngine engine;
    CellWorldNode node(engine);
    play(node, engine);
    const ScriptBytes before = node.save_state();
    EXPECT_EQ(node.load_state(bytes_of(c.edit(text_of(before)))), c.error) << c.name;
    ASSERT_EQ(engine.errors.size(), 1U) << c.name;
    EXPECT_TRUE(engine.errors[0].starts_with(c.line_start)) << c.name << ": " << engine.errors[0];
    EXPECT_EQ(engine.errors[0].find('\n'), std::string::npos) << c.name;
    EXPECT_EQ(node.save_state(), before) << c.name;
    EXPECT_FALSE(node.take_event().has_value()) << c.name;
  }
}

}  // namespace
}  // namespace tavimor::node
