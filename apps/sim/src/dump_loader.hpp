#pragma once
// Reads a state dump back into a world, so a run can resume where another one
// stopped. Whatever the text holds, the answer is a complete world that the
// tick can run, or one line naming the first field that is wrong.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::sim_runner {

// "cells[3].genome.sets: ..."; the field path, then what is wrong with it.
struct LoadError {
  std::string message;
};

// The parsed document takes several times the text's size in memory: a dump of
// this size holds about four million ancestry records, far more than a run of
// weeks of in-game time leaves behind.
inline constexpr std::size_t MAX_DUMP_BYTES = std::size_t{256} << 20;

[[nodiscard]] std::variant<world::cell_stage::CellWorld, LoadError> load_dump(std::string_view text);

// The file's text, refused beyond MAX_DUMP_BYTES without reading further.
[[nodiscard]] std::variant<std::string, LoadError> read_dump_file(const std::string& path);

}  // namespace tavimor::sim_runner
