#pragma once
// Small hand-built worlds for the world tests: an empty dish and cells placed
// by hand, with genomes written as base letters.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "tavimor/genetics/expression.hpp"
#include "tavimor/world/cell_stage.hpp"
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

// The entry of `id`, read so that a missing one fails the test with the id
// (and gives a default value) instead of crashing the whole test binary. The
// builtins name the caller's line (clang 14 has no std::source_location).
template <template <typename> class Store, typename T>
T stored(const Store<T>& store, EntityId id, const char* file = __builtin_FILE(),
         int line = __builtin_LINE()) {
  if (const T* value = store.get(id)) return *value;
  ADD_FAILURE_AT(file, line) << "no entry for id " << id;
  return T{};
}

// The same for writing; a missing entry is made so the test can go on.
template <template <typename> class Store, typename T>
T& stored_mut(Store<T>& store, EntityId id, const char* file = __builtin_FILE(),
              int line = __builtin_LINE()) {
  if (T* value = store.get_mut(id)) return *value;
  ADD_FAILURE_AT(file, line) << "no entry for id " << id;
  store.insert(id, T{});
  return *store.get_mut(id);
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

// A living cell with every store filled, as genesis or a birth leaves it.
inline EntityId add_cell(CellWorld& world, const CellSpec& spec) {
  const EntityId id = world.world.spawn();
  world.genomes.insert(id, spec.genome);
  world.energy.insert(id, spec.energy);
  if (spec.species) world.species.insert(id, *spec.species);
  world.phenotypes.insert(id, genetics::develop(genetics::express(spec.genome)));
  world.positions.insert(id, spec.position);
  world.velocities.insert(id, Vec2i{});
  world.birth_ticks.insert(id, world.world.tick);
  world.generations.insert(id, spec.generation);
  return id;
}

inline EntityId add_cell_at(CellWorld& world, Vec2i position, std::int64_t energy = 20000) {
  CellSpec spec;
  spec.position = position;
  spec.energy = energy;
  return add_cell(world, spec);
}

// The proteins a kept expression's readings regulate into, to set beside
// expressing its genome afresh.
inline std::vector<genome::Protein> kept_proteins(const cell_stage::ExpressedGenome& kept) {
  std::vector<genome::Protein> proteins;
  genetics::regulate_into(kept.readings, proteins);
  return proteins;
}

}  // namespace tavimor::world::testing
