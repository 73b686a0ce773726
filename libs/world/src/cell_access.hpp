#pragma once
// Reads of the cell table that the phases share, and the row of a new cell.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage {

inline std::uint64_t species_or_none(const CellWorld& world, EntityId id) {
  const CellCold* cold = world.cells.cold_of(id);
  return cold != nullptr ? cold->species.value_or(0) : 0;
}

// Expresses and develops a genome and surveys its proteins (perception.cpp);
// `readings` are the genes' readings if known (one per gene), else empty.
ExpressedGenome expressed_genome(const genome::Genome& g, std::uint64_t revision,
                                 std::vector<genetics::GeneReading> readings = {});

// The readings of a child's genes: a gene equal to the parent's gene at the
// same place reads the same, the others are read anew.
std::vector<genetics::GeneReading> inherited_readings(
    const genome::Genome& child, const genome::Genome& parent,
    std::span<const genetics::GeneReading> parent_readings);

// The row's kept expression if it was made from its genome as it is now.
inline ExpressedGenome* current_expression(CellWorld& world, std::size_t row) {
  std::optional<ExpressedGenome>& expressed = world.cells.expression(row);
  if (!expressed || expressed->genome_revision != world.cells.genome_revision(row)) return nullptr;
  return &*expressed;
}

// The same from readings already in place, one per gene.
void regulate_again(ExpressedGenome& expressed, std::uint64_t revision);

// The same after the reading of gene k is replaced by `incoming`.
void replace_reading(ExpressedGenome& expressed, std::size_t k, genetics::GeneReading incoming,
                     std::uint64_t revision);

// A new cell's row: its genome, with the phenotype and the expression its
// first tick reuses.
inline void enter_cell(CellWorld& world, EntityId id, CellHot hot, CellCold cold, genome::Genome g,
                       std::vector<genetics::GeneReading> readings = {}) {
  ExpressedGenome expressed = expressed_genome(g, 0, std::move(readings));
  hot.phenotype = expressed.phenotype;
  const std::size_t row = world.cells.insert(id, hot, cold, std::move(g));
  expressed.genome_revision = world.cells.genome_revision(row);
  world.cells.expression(row) = std::move(expressed);
}

}  // namespace tavimor::world::cell_stage
