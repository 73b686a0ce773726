#pragma once
// Reads of the cell table that the phases share, and the row of a new cell.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "expression_cache.hpp"
#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage {

inline std::uint64_t species_or_none(const CellWorld& world, EntityId id) {
  const CellCold* cold = world.cells.cold_of(id);
  return cold != nullptr ? cold->species.value_or(0) : 0;
}

// A new cell's row: its genome, with the phenotype and the expression its
// first tick reuses.
inline void enter_cell(CellWorld& world, EntityId id, CellHot hot, CellCold cold,
                       genome::Genome g) {
  ExpressedGenome expressed = expressed_genome(g, 0);
  hot.phenotype = expressed.phenotype;
  const std::size_t row = world.cells.insert(id, hot, cold, std::move(g));
  expressed.genome_revision = world.cells.genome_revision(row);
  world.cells.expression(row) = std::move(expressed);
}

}  // namespace tavimor::world::cell_stage
