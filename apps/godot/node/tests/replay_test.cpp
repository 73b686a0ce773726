// A game recorded in one node must play in another to the same world at every
// recorded digest, whatever steered it; a replay that parts from the
// recording stops at the first differing tick with one line.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ready_node.hpp"
#include "tavimor/world/state_dump.hpp"
#include "tavimor/world_io/replay.hpp"

namespace tavimor::node::testing {
namespace {

using world::cell_stage::state_digest;
namespace input = world_io::replay_input;

constexpr auto SCRIPT = static_cast<std::int64_t>(PilotInput::Script);
constexpr auto POINTER = static_cast<std::int64_t>(PilotInput::Pointer);

class NodeReplay : public ReadyNode {
 protected:
  // A few minutes of play: the script steers, then the pointer, the hazard
  // changes, the pilot is let go, a new world comes, ticks run by frames and
  // by step_once.
  std::vector<std::uint8_t> record_game() {
    node.start_recording();
    node.set_pilot_input(SCRIPT);
    for (int frame = 0; frame < 2400; ++frame) {
      const int turns = frame / 40;
      const float angle = static_cast<float>(turns) * 0.7f;
      node.steer_pilot({std::cos(angle), std::sin(angle)});
      if (frame == 200) node.set_hazard(35);
      if (frame == 500) {
        node.set_pilot_input(POINTER);
        engine.mouse = Vec2f{100.0f, 700.0f};
      }
      if (frame == 900) node.set_hazard(-20);
      if (frame == 1000) node.step_once();
      if (frame == 1300) node.release_pilot();
      if (frame == 1500) node.set_speed_multiplier(40);
      if (frame == 1800) node.new_world(99, 5);
      node.process(0.25);
    }
    return node.stop_recording();
  }

  // Plays the bytes in a fresh node as fast as it goes; the finish it signals.
  std::optional<ReplayFinished> play(const std::vector<std::uint8_t>& bytes) {
    player.ready();
    player.set_speed_multiplier(500);
    EXPECT_EQ(player.play_replay(bytes), ENGINE_OK);
    for (int frame = 0; frame < 1000; ++frame) {
      player.process(1.0);
      while (const std::optional<NodeEvent> event = player.take_event()) {
        if (const auto* finished = std::get_if<ReplayFinished>(&*event)) return *finished;
      }
    }
    return std::nullopt;
  }

  RecordingEngine player_engine;
  CellWorldNode player{player_engine};
};

TEST_F(NodeReplay, AGameReplaysInAFreshNodeToEveryRecordedDigest) {
  const std::vector<std::uint8_t> bytes = record_game();
  const std::optional<ReplayFinished> finished = play(bytes);
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->differing_tick, std::nullopt);
  EXPECT_EQ(player_engine.errors, std::vector<std::string>{});
  EXPECT_EQ(state_digest(*player.state().world), state_digest(world()));
  EXPECT_EQ(player.tick(), node.tick());
  EXPECT_EQ(engine.errors, std::vector<std::string>{});

  auto read = world_io::read_replay(std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(std::holds_alternative<world_io::Replay>(read));
  std::size_t moves = 0;
  std::size_t worlds = 0;
  for (const world_io::ReplayEvent& event : std::get<world_io::Replay>(read).events) {
    const auto* intent = std::get_if<input::Intent>(&event);
    moves += intent && intent->intent.kind == world::cell_stage::PilotIntent::Kind::Move;
    worlds += std::holds_alternative<input::NewWorld>(event);
  }
  EXPECT_GT(moves, 5u);
  EXPECT_EQ(worlds, 1u);
}

TEST_F(NodeReplay, AnEditedInputStopsTheReplayAtTheFirstDifferingTick) {
  const std::vector<std::uint8_t> bytes = record_game();
  auto read = world_io::read_replay(std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(std::holds_alternative<world_io::Replay>(read));
  world_io::Replay edited = std::get<world_io::Replay>(read);
  std::optional<std::uint64_t> expected;
  bool changed = false;
  for (world_io::ReplayEvent& event : edited.events) {
    if (auto* hazard = std::get_if<input::Hazard>(&event); hazard && !changed) {
      hazard->level += 7;
      changed = true;
    }
    if (const auto* check = std::get_if<input::Check>(&event); check && changed && !expected) {
      expected = check->tick;
    }
  }
  ASSERT_TRUE(expected);
  const std::string text = world_io::write_replay(edited);
  const std::optional<ReplayFinished> finished = play({text.begin(), text.end()});
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->differing_tick, expected);
  ASSERT_EQ(player_engine.errors.size(), 1u);
  EXPECT_EQ(player_engine.errors[0].rfind(
                "CellWorldNode.play_replay: tick " + std::to_string(*expected) + ": ", 0),
            0u)
      << player_engine.errors[0];
}

TEST_F(NodeReplay, ARefusedReplayLeavesTheWorldAsItWas) {
  const std::string before = state_digest(world());
  struct Case {
    std::string bytes;
    bool recording;
    std::int64_t result;
    std::string error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"tavimor-replay 1\n", false, ENGINE_ERR_INVALID_DATA,
            "CellWorldNode.play_replay: line 2: digest-every: the replay ends before it"},
           {"tavimor-replay 1\ndigest-every 1\ndump 3\n{x}\nend\n", false, ENGINE_ERR_INVALID_DATA,
            "CellWorldNode.play_replay: start.dump: "},
           {"tavimor-replay 1\ndigest-every 1\ngenesis 1 1\nend\n", true, ENGINE_ERR_BUSY,
            "CellWorldNode.play_replay: recording is on; stop it first"},
       }) {
    engine.errors.clear();
    if (c.recording) node.start_recording();
    EXPECT_EQ(node.play_replay({c.bytes.begin(), c.bytes.end()}), c.result);
    ASSERT_EQ(engine.errors.size(), 1u);
    EXPECT_EQ(engine.errors[0].rfind(c.error, 0), 0u) << engine.errors[0];
    EXPECT_EQ(state_digest(world()), before);
    EXPECT_FALSE(state().playback);
  }
  EXPECT_FALSE(node.stop_recording().empty());
  engine.errors.clear();
  EXPECT_TRUE(node.stop_recording().empty());
  EXPECT_EQ(engine.errors,
            std::vector<std::string>{"CellWorldNode.stop_recording: recording is not on"});
}

}  // namespace
}  // namespace tavimor::node::testing
