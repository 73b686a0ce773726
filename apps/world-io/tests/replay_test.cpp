// A replay must bring any host to the recorded world at every recorded
// digest, and name the first tick where it does not; a file no recorder could
// have written must be refused by line and field.

#include "tavimor/world_io/replay.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <variant>

#include "recorded_session.hpp"
#include "tavimor/world/state_dump.hpp"

namespace {

using tavimor::world::cell_stage::CellWorld;
using tavimor::world::cell_stage::PilotIntent;
using tavimor::world::cell_stage::state_digest;
using tavimor::world_io::LoadError;
using tavimor::world_io::read_replay;
using tavimor::world_io::Replay;
using tavimor::world_io::ReplayCursor;
using tavimor::world_io::ReplayEvent;
using tavimor::world_io::ReplayStep;
using tavimor::world_io::write_replay;
using tavimor::world_io::testing::record_session;
namespace input = tavimor::world_io::replay_input;
namespace step = tavimor::world_io::replay_step;

struct Played {
  CellWorld world;
  std::optional<step::Diverged> diverged;
  std::uint64_t digests_equal = 0;
};

// Plays the replay as a host does, to its end or its first differing digest.
Played play(const Replay& replay) {
  auto started = tavimor::world_io::replay_start_world(replay);
  if (const auto* error = std::get_if<LoadError>(&started)) {
    ADD_FAILURE() << error->message;
    return {CellWorld(0, 0), std::nullopt, 0};
  }
  Played played{std::move(std::get<CellWorld>(started)), std::nullopt, 0};
  ReplayCursor cursor;
  for (;;) {
    const ReplayStep next = next_replay_step(replay, cursor, played.world);
    if (std::holds_alternative<step::Tick>(next)) {
      played.world.step();
    } else if (const auto* fresh = std::get_if<step::NewWorld>(&next)) {
      played.world = CellWorld(fresh->genesis.seed, fresh->genesis.founders);
    } else {
      if (const auto* diverged = std::get_if<step::Diverged>(&next)) played.diverged = *diverged;
      break;
    }
  }
  played.digests_equal = cursor.digests_equal;
  return played;
}

std::uint64_t checks_in(const Replay& replay) {
  std::uint64_t checks = 0;
  for (const ReplayEvent& event : replay.events)
    checks += std::holds_alternative<input::Check>(event);
  return checks;
}

Replay read_back(const std::string& text) {
  auto read = read_replay(text);
  if (const auto* error = std::get_if<LoadError>(&read)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<Replay>(read);
}

TEST(Replay, ARecordedSessionReplaysThroughItsTextToEveryRecordedDigest) {
  const auto session = record_session();
  const Replay replay = read_back(write_replay(session.replay));
  EXPECT_EQ(replay, session.replay);
  const Played played = play(replay);
  EXPECT_FALSE(played.diverged) << tavimor::world_io::divergence_line(*played.diverged);
  EXPECT_EQ(played.digests_equal, checks_in(replay));
  EXPECT_GT(played.digests_equal, 4u);
  EXPECT_EQ(state_digest(played.world), state_digest(session.final_world));
}

TEST(Replay, AWorldPastGenesisStartsFromItsDumpAndReplaysAsWell) {
  CellWorld world(tavimor::world_io::testing::SESSION_SEED, 8);
  tavimor::world::cell_stage::designate_pilot(world);
  for (int i = 0; i < 40; ++i) world.step();
  tavimor::world_io::ReplayRecorder recorder(world, {tavimor::world_io::testing::SESSION_SEED, 8});
  for (int i = 0; i < 400; ++i) {
    world.set_pilot_intent(i % 3 - 1, 1);
    recorder.before_tick(world);
    world.step();
    recorder.after_tick(world);
  }
  const Replay replay = read_back(write_replay(recorder.finish(world)));
  ASSERT_TRUE(std::holds_alternative<std::string>(replay.start));
  const Played played = play(replay);
  EXPECT_FALSE(played.diverged);
  EXPECT_EQ(played.digests_equal, checks_in(replay));
  EXPECT_EQ(state_digest(played.world), state_digest(world));
}

// The tick of the first check after the event at `index`.
std::uint64_t next_check_tick(const Replay& replay, std::size_t index) {
  for (std::size_t i = index; i < replay.events.size(); ++i) {
    if (const auto* check = std::get_if<input::Check>(&replay.events[i])) return check->tick;
  }
  return 0;
}

TEST(Replay, AnEditedInputStopsAtTheFirstCheckAfterIt) {
  struct Case {
    const char* what;
    std::size_t nth;             // of the inputs of its kind
    bool (*edit)(ReplayEvent&);  // false: not of the kind
  };
  for (const Case& c : std::initializer_list<Case>{
           {"a steered direction", 3,
            [](ReplayEvent& e) {
              auto* in = std::get_if<input::Intent>(&e);
              if (!in || in->intent.kind != PilotIntent::Kind::Move) return false;
              in->intent = {PilotIntent::Kind::Idle, 0, 0};
              return true;
            }},
           {"a hazard change", 1,
            [](ReplayEvent& e) {
              auto* in = std::get_if<input::Hazard>(&e);
              if (in) in->level += 1000;
              return in != nullptr;
            }},
       }) {
    Replay edited = record_session().replay;
    std::size_t at = 0;
    for (std::size_t seen = 0; at < edited.events.size(); ++at) {
      ReplayEvent copy = edited.events[at];
      if (c.edit(copy) && seen++ == c.nth) {
        edited.events[at] = copy;
        break;
      }
    }
    ASSERT_LT(at, edited.events.size()) << c.what;
    const Played played = play(read_back(write_replay(edited)));
    ASSERT_TRUE(played.diverged) << c.what;
    EXPECT_EQ(played.diverged->tick, next_check_tick(edited, at)) << c.what;
    EXPECT_NE(played.diverged->recorded, played.diverged->replayed);
  }
}

// A small replay whose lines the table below breaks one at a time.
std::string small_replay() {
  Replay replay;
  replay.start = tavimor::world_io::ReplayGenesis{7, 3};
  replay.events = {input::Designate{},
                   input::Hazard{-5},
                   input::Intent{{PilotIntent::Kind::Move, 3, -7}},
                   input::Ticks{4},
                   input::Release{},
                   input::NewWorld{{8, 2}},
                   input::Ticks{2},
                   input::Check{2, "0123456789abcdef"}};
  return write_replay(replay);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(Replay, TheSmallReplayReadsBackAsWritten) {
  EXPECT_EQ(write_replay(read_back(small_replay())), small_replay());
  EXPECT_EQ(small_replay(),
            "tavimor-replay 1\ndigest-every 300\ngenesis 7 3\nd\nh -5\ni move 3 -7\nt 4\nr\n"
            "w 8 2\nt 2\nc 2 0123456789abcdef\nend\n");
}

TEST(Replay, AMalformedReplayIsRefusedByLineAndField) {
  struct Case {
    std::string from;
    std::string to;
    std::string message;
  };
  const std::string cap = std::to_string(tavimor::world::cell_stage::POPULATION_CAP);
  for (const Case& c : std::initializer_list<Case>{
           {"tavimor-replay 1", "tavimor-save 1", "line 1: header: is not a replay's"},
           {"tavimor-replay 1", "tavimor-replay 2", "line 1: version: 2 is not one this build"},
           {"digest-every 300", "digest-every 0", "line 2: digest-every: is 0"},
           {"digest-every 300", "digest-every x", "line 2: digest-every: 'x' is not a number"},
           {"genesis 7 3", "genesis 7", "line 3: start.founders: is missing"},
           {"genesis 7 3", "genesis 7 401", "line 3: start.founders: is above the population cap"},
           {"genesis 7 3", "genesis 07 3", "line 3: start.seed: '07' is not a number"},
           {"genesis 7 3", "genesis 7 3 1", "line 3: start: has more than its fields"},
           {"genesis 7 3", "seed 7 3", "line 3: start: is neither"},
           {"genesis 7 3", "dump 900", "line 3: start.dump: the replay holds fewer bytes"},
           {"h -5", "h 99999999999999999999", "line 5: hazard: '99999999999999999999' is out of"},
           {"i move 3 -7", "i move 3 -6", "line 6: intent: is not one of the world's move"},
           {"i move 3 -7", "i fly", "line 6: intent: is not none, idle or move"},
           {"t 4", "t 0", "line 7: ticks: is 0"},
           {"t 4", "t +4", "line 7: ticks: '+4' is not a number"},
           {"r\n", "q\n", "line 8: event: 'q' is not an event"},
           {"r\n", "r 1\n", "line 8: event: has more than its fields"},
           {"w 8 2", "w 8 " + cap + "0", "line 9: new_world.founders: is above the population"},
           {"c 2 0123456789abcdef", "c 2 0123456789ABCDEF", "line 11: check.digest: is not 16"},
           {"c 2 0123456789abcdef", "c 2 0123", "line 11: check.digest: is not 16"},
           {"t 2\nc 2", "t 2\nc 1 0123456789abcdef\nc 1", "line 12: check.tick: 1 is not after"},
           {"end\n", "end\nmore\n", "line 13: end: text follows the end line"},
           {"end\n", "", "line 12: end: the replay ends before it"},
           {"c 2 0123456789abcdef\nend\n", "c 2 0123", "line 11: end: the replay ends before"},
       }) {
    auto read = read_replay(replaced(small_replay(), c.from, c.to));
    const auto* error = std::get_if<LoadError>(&read);
    ASSERT_NE(error, nullptr) << c.to;
    EXPECT_EQ(error->message.rfind(c.message, 0), 0u) << error->message;
    EXPECT_EQ(error->message.find('\n'), std::string::npos);
  }
}

TEST(Replay, ADumpStartIsCheckedWhenTheWorldIsBuilt) {
  Replay replay;
  replay.start = std::string("{\"tick\":3}");
  auto read = read_replay(write_replay(replay));
  ASSERT_TRUE(std::holds_alternative<Replay>(read));
  auto started = tavimor::world_io::replay_start_world(std::get<Replay>(read));
  const auto* error = std::get_if<LoadError>(&started);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message.rfind("start.dump: ", 0), 0u) << error->message;
}

}  // namespace
