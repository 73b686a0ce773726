#pragma once
// The expression kept with each cell: what the tick reads of a genome's
// proteins, made once per genome revision and mended gene by gene when a gene
// exchange swaps one gene.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage {

// One bit per ResourceType.
using KindSet = std::uint8_t;
constexpr KindSet kind_bit(std::uint8_t kind) { return static_cast<KindSet>(1u << kind); }

// Expresses and develops a genome and surveys its proteins; `readings` are
// the genes' readings if known (one per gene), else empty.
ExpressedGenome expressed_genome(const genome::Genome& g, std::uint64_t revision,
                                 std::vector<genetics::GeneReading> readings = {});

// The readings of a child's genes: a gene equal to the parent's gene at the
// same place reads the same, the others are read anew.
std::vector<genetics::GeneReading> inherited_readings(
    const genome::Genome& child, const genome::Genome& parent,
    std::span<const genetics::GeneReading> parent_readings);

// The same from readings already in place, one per gene.
void regulate_again(ExpressedGenome& expressed, std::uint64_t revision);

// The same after the reading of gene k is replaced by `incoming`.
void replace_reading(ExpressedGenome& expressed, std::size_t k, genetics::GeneReading incoming,
                     std::uint64_t revision);

// The row's kept expression if it was made from its genome as it is now.
inline ExpressedGenome* current_expression(CellWorld& world, std::size_t row) {
  std::optional<ExpressedGenome>& expressed = world.cells.expression(row);
  if (!expressed || expressed->genome_revision != world.cells.genome_revision(row)) return nullptr;
  return &*expressed;
}

// The food uptake of the expressed proteins at food pool `pool`, kept for the
// next call at the same pool.
std::int64_t uptake_sum(ExpressedGenome& expressed, std::int64_t pool);

}  // namespace tavimor::world::cell_stage
