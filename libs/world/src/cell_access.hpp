#pragma once
// Reads of per-cell stores with the fixed answers for a missing entry, and the
// entry of a new genome.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage {

template <typename T>
T value_or(const ComponentStore<T>& store, EntityId id, T fallback) {
  const T* value = store.get(id);
  return value != nullptr ? *value : fallback;
}

// Writes through an entry found earlier, or inserts one for a cell that had none.
template <typename T>
void write_entry(ComponentStore<T>& store, T* entry, EntityId id, T value) {
  if (entry != nullptr) {
    *entry = std::move(value);
  } else {
    store.insert(id, std::move(value));
  }
}

inline std::uint64_t species_or_none(const CellWorld& world, EntityId id) {
  return value_or<std::uint64_t>(world.species, id, 0);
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

// The cell's cached expression if it was made from its genome as it is now.
// Revision 0 means a genome outside the store, which no entry vouches for.
// `hint`: where the id is expected in the stores (see ComponentStore::get_near).
inline ExpressedGenome* current_expression(CellWorld& world, EntityId id,
                                           std::size_t hint = sim::NO_HINT) {
  ExpressedGenome* expressed = world.expression_cache.get_mut_near(id, hint);
  const std::uint64_t revision = world.genomes.revision_near(id, hint);
  if (expressed == nullptr || revision == 0 || expressed->genome_revision != revision)
    return nullptr;
  return expressed;
}

// The same from readings already in place, one per gene.
void regulate_again(ExpressedGenome& expressed, std::uint64_t revision);

// The same after the reading of gene k is replaced by `incoming`.
void replace_reading(ExpressedGenome& expressed, std::size_t k, genetics::GeneReading incoming,
                     std::uint64_t revision);

// A new cell's genome, with its phenotype and the expression its first tick reuses.
inline void enter_genome(CellWorld& world, EntityId id, genome::Genome g,
                         std::vector<genetics::GeneReading> readings = {}) {
  ExpressedGenome expressed = expressed_genome(g, 0, std::move(readings));
  world.genomes.insert(id, std::move(g));
  expressed.genome_revision = world.genomes.revision(id);
  world.phenotypes.insert(id, expressed.phenotype);
  world.expression_cache.insert(id, std::move(expressed));
}

}  // namespace tavimor::world::cell_stage
