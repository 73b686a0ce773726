#pragma once
// What must hold between two ticks, checked at the end of every tick in builds
// with TAVIMOR_INVARIANTS (the sanitizer build and the fuzzers); a release
// build compiles none of it. A broken invariant stops the program with one
// line naming the invariant, the tick and the id.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tavimor/domain/genome.hpp"

namespace tavimor::world::cell_stage {

struct CellWorld;

// What the previous check saw of the logs that may only grow, so that a check
// reads of the ancestry log only what the tick appended. No part of the
// world's state: it never shows in a dump or a digest.
struct InvariantMark {
  std::size_t ancestry_size = 0;
  std::vector<std::uint64_t> representative_species;
  std::vector<genome::Genome> representative_genomes;  // as founded
};

// The first broken invariant as "world invariant '<name>' broken at tick T,
// id N", or none; on none, `mark` moves on to what the world holds now.
[[nodiscard]] std::optional<std::string> broken_invariant(const CellWorld& world,
                                                          InvariantMark& mark);

// broken_invariant, stopping the program with its line.
void check_invariants(const CellWorld& world, InvariantMark& mark);

}  // namespace tavimor::world::cell_stage
