#pragma once
// Every cell that ever lived, as a tree that the tools of phylogenetics and
// digital evolution read: the artificial-life data standard's phylogeny CSV,
// and Newick.

#include <string>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::sim_runner {

// Columns id, ancestor_list ("[none]" for a founder, "[P]" otherwise),
// origin_time (birth tick), destruction_time (the tick the cell left the
// world, "none" while it lives, empty when it is gone and the tick is not
// known), species and generation; one row per
// ancestry record, in id order, RFC 4180 line ends.
[[nodiscard]] std::string phylogeny_csv(const world::cell_stage::CellWorld& world);

// The founders' trees under one unnamed root at tick 0; each cell is a node
// named "c<id>" (a bare number would read as a support value) whose branch
// length is the ticks from its parent's birth to its own. No cells: ";".
[[nodiscard]] std::string phylogeny_newick(const world::cell_stage::CellWorld& world);

}  // namespace tavimor::sim_runner
