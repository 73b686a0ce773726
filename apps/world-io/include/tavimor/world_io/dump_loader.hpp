#pragma once
// Reads a state dump back into a world, so a run can resume where another one
// stopped. Whatever the text holds, the answer is a complete world that the
// tick can run, or one line naming the first field that is wrong.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world_io {

// "cells[3].genome.sets: ..."; the field path, then what is wrong with it.
struct LoadError {
  std::string message;
};

// The long arrays are turned into the world's records element by element as
// the text is parsed, so loading takes about the world's size, and the
// text's where the text is held whole. A dump of this size holds about two million
// ancestry records (one per birth); a larger text is refused unread.
inline constexpr std::size_t MAX_DUMP_BYTES = std::size_t{128} << 20;

// `end_tick` is the tick the world will be run to (the runner's --ticks; a
// host that runs on and saves as it goes passes the furthest tick it lets a
// world reach). A value the world could not carry that far is refused like a
// wrong one: a tick, an id or a species the birth log could not hold by then,
// counting the most births the run can make, or a generation that would wrap.
// Before the dump's own tick, nothing is run and nothing grows.
[[nodiscard]] std::variant<world::cell_stage::CellWorld, LoadError> load_dump(
    std::string_view text, std::uint64_t end_tick);

// Where a dump's text comes from when it is not held whole: each call writes
// up to `size` bytes at `out` and returns how many, 0 once the text has ended.
using TextSource = std::function<std::size_t(char* out, std::size_t size)>;

// The same from a text read in pieces while it is parsed, so only the world
// and the element being read are held, not the text: a long run's dump is
// larger than the world it holds. The source refuses a text beyond
// MAX_DUMP_BYTES itself (by ending it, and telling its caller).
[[nodiscard]] std::variant<world::cell_stage::CellWorld, LoadError> load_dump(
    const TextSource& source, std::uint64_t end_tick);

// The refusal of a text beyond MAX_DUMP_BYTES, which a reader of a file
// gives before reading on.
[[nodiscard]] LoadError oversized_dump();

}  // namespace tavimor::world_io
