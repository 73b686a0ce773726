// Horizontal gene exchange: well-fed neighbours of one species may swap one
// gene before anyone moves.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "cell_access.hpp"
#include "streams.hpp"
#include "tavimor/domain/invariant.hpp"
#include "tavimor/world/dish_grid.hpp"
#include "tavimor/world/geometry.hpp"
#include "tavimor/world/tick_phases.hpp"

namespace tavimor::world::cell_stage {

namespace {

constexpr std::int64_t EXCHANGE_ENERGY = 12000;
constexpr std::int64_t PAIRING_RANGE = 140;
constexpr std::uint32_t EXCHANGE_ODDS = 40;

struct Candidate {
  EntityId id = 0;
  std::optional<Vec2i> position;
  std::optional<std::uint64_t> species;
};

// `hint`: the id's place in the energy store, where the others hold it too.
template <typename T>
std::optional<T> entry_of(const ComponentStore<T>& store, EntityId id, std::size_t hint) {
  const T* value = store.get_near(id, hint);
  return value != nullptr ? std::optional<T>(*value) : std::nullopt;
}

std::vector<Candidate> exchange_candidates(const CellWorld& world) {
  std::vector<Candidate> candidates;
  const auto cells = world.energy.iter();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto& [id, energy] = cells[i];
    if (energy < EXCHANGE_ENERGY) continue;
    candidates.push_back({id, entry_of(world.positions, id, i), entry_of(world.species, id, i)});
  }
  return candidates;
}

// The gene at index k in genome order; with the single chromosome this world
// builds, that is index k of the first chromosome.
template <typename GenomeRef>
auto& gene_at(GenomeRef& holder, std::size_t k) {
  for (auto& set : holder.chromosome_sets) {
    for (auto& chromosome : set) {
      if (k < chromosome.genes.size()) return chromosome.genes[k];
      k -= chromosome.genes.size();
    }
  }
  invariant_failed("gene index drawn below the gene count", __FILE__, __LINE__);
}

std::size_t gene_count_of(const CellWorld& world, EntityId id) {
  const genome::Genome* g = world.genomes.get(id);
  return g != nullptr ? genome::gene_count(*g) : 0;
}

void maybe_swap_gene(CellWorld& world, std::uint64_t tick, EntityId first, EntityId partner) {
  rng::Pcg32 stream = streams::tick_stream(world, tick, first, partner, streams::GENE_EXCHANGE);
  if (stream.below(EXCHANGE_ODDS) != 0) return;
  const std::size_t shared = std::min(gene_count_of(world, first), gene_count_of(world, partner));
  if (shared == 0) return;
  const std::size_t k = stream.below(static_cast<std::uint32_t>(shared));
  // Swapping equal genes changes nothing, and leaves both expressions valid.
  if (gene_at(*world.genomes.get(first), k) == gene_at(*world.genomes.get(partner), k)) return;
  ExpressedGenome* first_expression = current_expression(world, first);
  ExpressedGenome* partner_expression = current_expression(world, partner);
  genome::Genome& first_genome = *world.genomes.get_mut(first);
  genome::Genome& partner_genome = *world.genomes.get_mut(partner);
  std::swap(gene_at(first_genome, k), gene_at(partner_genome, k));
  // A gene reads the same in any genome, so its reading moves with it.
  if (first_expression == nullptr || partner_expression == nullptr) return;
  std::swap(first_expression->readings[k], partner_expression->readings[k]);
  regulate_again(*first_expression, first_genome, world.genomes.revision(first));
  regulate_again(*partner_expression, partner_genome, world.genomes.revision(partner));
}

}  // namespace

void exchange_genes(CellWorld& world, std::uint64_t tick) {
  const std::vector<Candidate> candidates = exchange_candidates(world);
  const DishGrid placed(candidates.size(), [&](std::size_t c) { return candidates[c].position; });
  std::vector<bool> paired(candidates.size(), false);
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (paired[c] || !candidates[c].position) continue;
    const std::optional<std::size_t> partner =
        placed.nearest(*candidates[c].position, square(PAIRING_RANGE), [&](std::size_t o) {
          return o != c && !paired[o] && candidates[o].species == candidates[c].species;
        });
    if (!partner) continue;
    paired[c] = true;
    paired[*partner] = true;
    maybe_swap_gene(world, tick, candidates[c].id, candidates[*partner].id);
  }
}

}  // namespace tavimor::world::cell_stage
