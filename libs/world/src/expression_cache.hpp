#pragma once
// The expression kept with each cell: what the tick reads of a genome's
// proteins, made once per genome revision and mended gene by gene when a gene
// exchange swaps one gene.

#include <cstddef>
#include <cstdint>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage {

// One bit per ResourceType.
using KindSet = std::uint8_t;
constexpr KindSet kind_bit(std::uint8_t kind) { return static_cast<KindSet>(1u << kind); }

// Expresses and develops a genome and surveys its proteins, from the readings
// kept with its genes: a gene a child shares with its parent, or one taken in
// an exchange, was read once for all the genomes that hold it.
ExpressedGenome expressed_genome(const genome::Genome& g, std::uint64_t revision);

// `expressed`, made from `g` as it was before its gene k took the place of
// the gene `outgoing`, mended to `g` as it is.
void replace_reading(ExpressedGenome& expressed, const genome::Genome& g, std::size_t k,
                     const genome::SharedGene& outgoing, std::uint64_t revision);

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
