// The dump loader on any text: no crash and no half-loaded world. What it
// accepts is a world the tick can run, and its own dump loads back to the
// same dump.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_input.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"
#include "tavimor/world_io/dump_loader.hpp"

namespace {

using tavimor::world::cell_stage::CellWorld;
using tavimor::world_io::LoadError;

constexpr int TICKS_AFTER_LOADING = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Loaded once for its tick, then for the run that follows.
  auto probed = tavimor::world_io::load_dump(text, 0);
  if (const auto* error = std::get_if<LoadError>(&probed)) {
    tavimor::fuzz::require(!error->message.empty(), "a refusal says what is wrong");
    return 0;
  }
  const std::uint64_t end_tick = std::get<CellWorld>(probed).tick + TICKS_AFTER_LOADING;
  auto loaded = tavimor::world_io::load_dump(text, end_tick);
  if (const auto* error = std::get_if<LoadError>(&loaded)) {
    tavimor::fuzz::require(!error->message.empty(), "a refusal says what is wrong");
    return 0;
  }
  CellWorld& world = std::get<CellWorld>(loaded);
  const std::string dump = tavimor::world::cell_stage::state_dump(world);
  auto reloaded = tavimor::world_io::load_dump(dump, end_tick);
  tavimor::fuzz::require(std::holds_alternative<CellWorld>(reloaded), "a world's own dump loads");
  tavimor::fuzz::require(tavimor::world::cell_stage::state_dump(std::get<CellWorld>(reloaded)) ==
                             dump,
                         "a world's own dump loads back to itself");
  // The invariant checks of this build stop a world the loader should have refused.
  for (int t = 0; t < TICKS_AFTER_LOADING; ++t) world.step();
  return 0;
}
