#pragma once
// A dump file's text for the loader; the runner reads files, the loader does not.

#include <string>
#include <variant>

#include "tavimor/world_io/dump_loader.hpp"

namespace tavimor::sim_runner {

// The file's text, refused beyond MAX_DUMP_BYTES without reading further.
[[nodiscard]] std::variant<std::string, world_io::LoadError> read_dump_file(
    const std::string& path);

}  // namespace tavimor::sim_runner
