#pragma once
// A dump's or a replay's file text for its reader; the runner reads files,
// the readers do not.

#include <string>
#include <variant>

#include "tavimor/world_io/dump_loader.hpp"
#include "tavimor/world_io/replay.hpp"

namespace tavimor::sim_runner {

// The file's text, refused beyond MAX_DUMP_BYTES without reading further.
[[nodiscard]] std::variant<std::string, world_io::LoadError> read_dump_file(
    const std::string& path);

// The same for a replay, refused beyond MAX_REPLAY_BYTES.
[[nodiscard]] std::variant<std::string, world_io::LoadError> read_replay_file(
    const std::string& path);

}  // namespace tavimor::sim_runner
