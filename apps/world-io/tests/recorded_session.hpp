#pragma once
// A session as a player makes one, recorded as it goes: a steered pilot
// turning every few ticks, hazard changes, a release and a new designation,
// and a new world part way, so that every kind of input is in its log.

#include <cstdint>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world_io/replay.hpp"

namespace tavimor::world_io::testing {

struct RecordedSession {
  world::cell_stage::CellWorld final_world;
  Replay replay;
};

inline constexpr std::uint64_t SESSION_SEED = 0xC0FFEE5EED;

inline RecordedSession record_session(std::uint64_t ticks = 1500) {
  using world::cell_stage::CellWorld;
  using world::cell_stage::designate_pilot;
  CellWorld world(SESSION_SEED, 6);
  designate_pilot(world);
  ReplayRecorder recorder(world, {SESSION_SEED, 6});
  for (std::uint64_t t = 1; t <= ticks; ++t) {
    // Turns every 7 ticks; a call between ticks that changes nothing is no input.
    const auto turn = static_cast<std::int32_t>(t / 7 % 5);
    world.set_pilot_intent(turn * 40 - 80, 60 - turn * 30);
    world.set_pilot_intent(turn * 40 - 80, 60 - turn * 30);
    if (t == 120) world.hazard = 30;
    if (t == 400) world.hazard = -25;
    if (t == 500) {
      world.pilot_intent.kind = world::cell_stage::PilotIntent::Kind::None;
      recorder.released(world);
    }
    if (t == 650 && designate_pilot(world)) recorder.designated(world);
    if (t == ticks / 2 + 300) {
      world = CellWorld(SESSION_SEED + 1, 5);
      recorder.new_world(world, {SESSION_SEED + 1, 5});
      world.hazard = 10;
      if (designate_pilot(world)) recorder.designated(world);
    }
    recorder.before_tick(world);
    world.step();
    recorder.after_tick(world);
  }
  Replay replay = recorder.finish(world);
  return {std::move(world), std::move(replay)};
}

}  // namespace tavimor::world_io::testing
