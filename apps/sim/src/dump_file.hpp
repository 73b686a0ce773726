#pragma once
// The world of a dump or save file, and a replay's file text for its reader;
// the runner reads files, the readers do not.

#include <cstdint>
#include <string>
#include <variant>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world_io/dump_loader.hpp"
#include "tavimor/world_io/replay.hpp"

namespace tavimor::sim_runner {

// The world of a dump, parsed as the file is read so that a long run's dump
// is never held whole beside the world it becomes, or of a save (a game's
// world after two lines of the node's), read whole. Refused beyond
// MAX_DUMP_BYTES, or when unreadable, before anything the text says.
[[nodiscard]] std::variant<world::cell_stage::CellWorld, world_io::LoadError> load_world_file(
    const std::string& path, std::uint64_t end_tick);

// A replay's file text, refused beyond MAX_REPLAY_BYTES without reading further.
[[nodiscard]] std::variant<std::string, world_io::LoadError> read_replay_file(
    const std::string& path);

}  // namespace tavimor::sim_runner
