// The dump loader on any text, as a dump or inside a game's save: no crash
// and no half-loaded world. What it accepts is a world the tick can run, and
// what it writes back loads back to itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_input.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"
#include "tavimor/world_io/save_format.hpp"

namespace {

using tavimor::world::cell_stage::CellWorld;
using tavimor::world_io::LoadedSave;
using tavimor::world_io::SaveError;

constexpr int TICKS_AFTER_LOADING = 3;

// True when read; a refusal must say what is wrong, on one line.
bool accepted(const std::variant<LoadedSave, SaveError>& read) {
  const auto* error = std::get_if<SaveError>(&read);
  if (error == nullptr) return true;
  tavimor::fuzz::require(!error->message.empty() && error->message.find('\n') == std::string::npos,
                         "a refusal says on one line what is wrong");
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Loaded once for its tick, then for the run that follows.
  auto probed = tavimor::world_io::read_save(text, 0);
  if (!accepted(probed)) return 0;
  const std::uint64_t end_tick = std::get<LoadedSave>(probed).world.tick + TICKS_AFTER_LOADING;
  auto loaded = tavimor::world_io::read_save(text, end_tick);
  if (!accepted(loaded)) return 0;
  auto& [world, node] = std::get<LoadedSave>(loaded);
  const std::string dump = tavimor::world_io::dump_file(world);
  const std::string written = node ? tavimor::world_io::write_save(*node, dump) : dump;
  auto reloaded = tavimor::world_io::read_save(written, end_tick);
  tavimor::fuzz::require(std::holds_alternative<LoadedSave>(reloaded),
                         "what was read, written, loads");
  const LoadedSave& again = std::get<LoadedSave>(reloaded);
  tavimor::fuzz::require(tavimor::world_io::dump_file(again.world) == dump && again.node == node,
                         "what was read, written, loads back to itself");
  // The invariant checks of this build stop a world the loader should have refused.
  for (int t = 0; t < TICKS_AFTER_LOADING; ++t) world.step();
  return 0;
}
