// The replay reader on any text: no crash, and a refusal is one line. What it
// accepts writes back to a text that reads as the same replay, and plays, a
// few steps of it, without breaking the world's invariants.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_input.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world_io/replay.hpp"

namespace {

using tavimor::world::cell_stage::CellWorld;
using tavimor::world_io::LoadError;
using tavimor::world_io::Replay;

// Each genesis can hold hundreds of cells: a few steps keep an input cheap.
constexpr int STEPS_PLAYED = 40;

bool refused_in_one_line(const std::variant<Replay, LoadError>& read) {
  const auto* error = std::get_if<LoadError>(&read);
  return error && !error->message.empty() && error->message.find('\n') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = tavimor::world_io::read_replay(text);
  if (std::holds_alternative<LoadError>(read)) {
    tavimor::fuzz::require(refused_in_one_line(read), "a refusal is one line saying what is wrong");
    return 0;
  }
  const Replay& replay = std::get<Replay>(read);
  const auto reread = tavimor::world_io::read_replay(tavimor::world_io::write_replay(replay));
  tavimor::fuzz::require(std::holds_alternative<Replay>(reread) &&
                             std::get<Replay>(reread) == replay,
                         "a replay writes back to itself");
  auto started = tavimor::world_io::replay_start_world(replay);
  if (std::holds_alternative<LoadError>(started)) return 0;
  CellWorld& world = std::get<CellWorld>(started);
  tavimor::world_io::ReplayCursor cursor;
  for (int i = 0; i < STEPS_PLAYED; ++i) {
    const auto step = tavimor::world_io::next_replay_step(replay, cursor, world);
    if (std::holds_alternative<tavimor::world_io::replay_step::Tick>(step)) {
      world.step();
    } else if (const auto* fresh = std::get_if<tavimor::world_io::replay_step::NewWorld>(&step)) {
      world = CellWorld(fresh->genesis.seed, fresh->genesis.founders);
    } else {
      break;
    }
  }
  return 0;
}
