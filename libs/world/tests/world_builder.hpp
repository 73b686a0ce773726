#pragma once
// Small hand-built worlds for the world tests: an empty dish and cells placed
// by hand, with genomes written as base letters.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tavimor/genetics/expression.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/tick_phases.hpp"
#include "test_support.hpp"

namespace tavimor::world::testing {

using cell_stage::CellWorld;
using cell_stage::EntityId;
using cell_stage::Vec2i;
using genetics::testing::gene;
using genetics::testing::genome_of;
using genetics::testing::random_gene;

inline constexpr std::uint64_t TEST_SEED = 0xC0FFEE5EED;

// An Enzyme eating sugar, fully expressed: translation gives class Arg
// (Enzyme) and a chain [Ala].
inline genome::Gene sugar_enzyme(std::uint64_t id = 1) {
  return gene("AUG CGU GCU UAA", "GGCC", id);
}
// The same with chain [Trp]: eats light.
inline genome::Gene light_enzyme(std::uint64_t id = 1) {
  return gene("AUG CGU UGG UAA", "GGCC", id);
}

// The row of `id`, read so that a missing one fails the test with the id (and
// gives a default row) instead of crashing the whole test binary. The
// builtins name the caller's line (clang 14 has no std::source_location).
template <typename Row>
Row& missing_row(EntityId id, const char* file, int line) {
  ADD_FAILURE_AT(file, line) << "no row for id " << id;
  static Row none;
  none = Row{};
  return none;
}

template <typename World>
auto& hot_row(World& world, EntityId id, const char* file = __builtin_FILE(),
              int line = __builtin_LINE()) {
  auto* cell = world.cells.hot_of(id);
  return cell != nullptr ? *cell : missing_row<cell_stage::CellHot>(id, file, line);
}

template <typename World>
auto& cold_row(World& world, EntityId id, const char* file = __builtin_FILE(),
               int line = __builtin_LINE()) {
  auto* cell = world.cells.cold_of(id);
  return cell != nullptr ? *cell : missing_row<cell_stage::CellCold>(id, file, line);
}

inline const genome::Genome& stored_genome(const CellWorld& world, EntityId id,
                                           const char* file = __builtin_FILE(),
                                           int line = __builtin_LINE()) {
  const genome::Genome* g = world.cells.genome_of(id);
  return g != nullptr ? *g : missing_row<genome::Genome>(id, file, line);
}

// For a change to the genome of `id`, which gives it a fresh revision.
inline genome::Genome& changed_genome(CellWorld& world, EntityId id,
                                      const char* file = __builtin_FILE(),
                                      int line = __builtin_LINE()) {
  const std::optional<std::size_t> row = world.cells.row_of(id);
  return row ? world.cells.changed_genome(*row) : missing_row<genome::Genome>(id, file, line);
}

// The expression kept for the cell `id`, or nullptr when none is.
inline const cell_stage::ExpressedGenome* kept_expression(const CellWorld& world, EntityId id) {
  const std::optional<std::size_t> row = world.cells.row_of(id);
  if (!row || !world.cells.expression(*row)) return nullptr;
  return &*world.cells.expression(*row);
}

// What the cell of `row` perceives from `position`, with its expression made
// or kept as the update does.
inline cell_stage::Perception perceive_row(CellWorld& world, const cell_stage::TickValues& values,
                                           cell_stage::TickIndexes& indexes, std::size_t row,
                                           Vec2i position) {
  return cell_stage::perceive(world, values, indexes, row, position,
                              cell_stage::current_or_new_expression(world, row));
}

// No cells, no food, no shelters.
inline CellWorld empty_dish() {
  CellWorld world(TEST_SEED, 0);
  world.resource_points.clear();
  world.shelter_points.clear();
  return world;
}

struct CellSpec {
  Vec2i position{1000, 1000};
  std::int64_t energy = 20000;
  genome::Genome genome;
  std::optional<std::uint64_t> species = 1;
  std::uint32_t generation = 0;
};

// A living cell, as genesis or a birth leaves it but for the kept expression.
inline EntityId add_cell(CellWorld& world, const CellSpec& spec) {
  const EntityId id = world.spawn();
  cell_stage::CellHot hot;
  hot.position = spec.position;
  hot.energy = spec.energy;
  hot.phenotype = genetics::develop(genetics::express(spec.genome));
  world.cells.insert(id, hot, {spec.species, world.tick, spec.generation}, spec.genome);
  return id;
}

inline EntityId add_cell_at(CellWorld& world, Vec2i position, std::int64_t energy = 20000) {
  CellSpec spec;
  spec.position = position;
  spec.energy = energy;
  return add_cell(world, spec);
}

// The proteins of a genome expressed afresh: its genes made anew, so each is
// read again rather than as the gene it copies was.
inline std::vector<genome::Protein> expressed_afresh(const genome::Genome& g) {
  genome::Genome apart = g;
  for (auto& set : apart.chromosome_sets) {
    for (genome::Chromosome& chromosome : set) {
      chromosome.genes = genome::GeneList(
          std::vector<genome::Gene>(chromosome.genes.begin(), chromosome.genes.end()));
    }
  }
  return genetics::express(apart);
}

// The development sums of proteins, to set beside a kept expression's.
inline genetics::DevelopmentSums development_sums(const std::vector<genome::Protein>& proteins) {
  genetics::DevelopmentSums sums;
  for (const genome::Protein& p : proteins) sums.add(p);
  return sums;
}

}  // namespace tavimor::world::testing
