// Horizontal gene exchange: well-fed neighbours of one species may swap one
// gene before anyone moves.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "cell_access.hpp"
#include "streams.hpp"
#include "tavimor/domain/invariant.hpp"
#include "tavimor/world/dish_grid.hpp"
#include "tavimor/world/tick_phases.hpp"

namespace tavimor::world::cell_stage {

namespace {

constexpr std::int64_t EXCHANGE_ENERGY = 12000;
constexpr std::int64_t PAIRING_RANGE = 140;
constexpr std::uint32_t EXCHANGE_ODDS = 40;
constexpr std::uint32_t UNAVAILABLE = 0xFFFFFFFFu;  // not a candidate, or paired
constexpr std::uint32_t NO_SPECIES = 0xFFFFFFFEu;

// Species ids from NO_SPECIES up do not fit a group: then each candidate's
// group (by slot of the crowd grid) is the rank of its species, none first,
// among those of all candidates.
void rank_groups(std::span<const CellCold> cold, const DishGrid& crowd,
                 std::vector<std::uint32_t>& group) {
  std::vector<std::optional<std::uint64_t>> species;
  for (std::size_t i = 0; i < cold.size(); ++i) {
    if (group[crowd.slot(i)] != UNAVAILABLE) species.push_back(cold[i].species);
  }
  std::sort(species.begin(), species.end());
  species.erase(std::unique(species.begin(), species.end()), species.end());
  for (std::size_t i = 0; i < cold.size(); ++i) {
    std::uint32_t& g = group[crowd.slot(i)];
    if (g == UNAVAILABLE) continue;
    g = static_cast<std::uint32_t>(
        std::lower_bound(species.begin(), species.end(), cold[i].species) - species.begin());
  }
}

// The list holding gene k in genome order and the gene's index in it; with
// the single chromosome this world builds, that is index k of the first.
template <typename GenomeRef>
auto gene_list_at(GenomeRef& holder, std::size_t k) {
  const std::optional<genome::GenePlace> place = genome::gene_place(holder, k);
  if (!place) invariant_failed("gene index drawn below the gene count", __FILE__, __LINE__);
  return std::pair(&holder.chromosome_sets[place->set][place->chromosome].genes, place->gene);
}

// Whether gene k of the two genomes is equal: most often the very same gene,
// shared since a division or an earlier swap, which equals itself without a
// look at its bases.
bool same_gene(const genome::Genome& a, const genome::Genome& b, std::size_t k) {
  const auto [a_genes, a_at] = gene_list_at(a, k);
  const auto [b_genes, b_at] = gene_list_at(b, k);
  const genome::GeneList::Shared& a_gene = a_genes->shared(a_at);
  const genome::GeneList::Shared& b_gene = b_genes->shared(b_at);
  return a_gene == b_gene || *a_gene == *b_gene;
}

// Each genome takes the other's gene k itself: genes are shared, not copied.
void swap_gene(genome::Genome& a, genome::Genome& b, std::size_t k) {
  const auto [a_genes, a_at] = gene_list_at(a, k);
  const auto [b_genes, b_at] = gene_list_at(b, k);
  genome::GeneList::Shared gene = a_genes->shared(a_at);
  a_genes->put(a_at, b_genes->shared(b_at));
  b_genes->put(b_at, std::move(gene));
}

// `first` and `partner` are rows of the table.
void maybe_swap_gene(CellWorld& world, std::uint64_t tick, std::size_t first, std::size_t partner) {
  CellTable& cells = world.cells;
  rng::Pcg32 stream =
      streams::tick_stream(world, tick, cells.id(first), cells.id(partner), streams::GENE_EXCHANGE);
  if (stream.below(EXCHANGE_ODDS) != 0) return;
  const std::size_t shared =
      std::min(genome::gene_count(cells.genome(first)), genome::gene_count(cells.genome(partner)));
  if (shared == 0) return;
  const std::size_t k = stream.below(static_cast<std::uint32_t>(shared));
  // Swapping equal genes changes nothing, and leaves both expressions valid.
  if (same_gene(cells.genome(first), cells.genome(partner), k)) return;
  ExpressedGenome* first_expression = current_expression(world, first);
  ExpressedGenome* partner_expression = current_expression(world, partner);
  swap_gene(cells.changed_genome(first), cells.changed_genome(partner), k);
  // Each genome now holds at k the gene the other gave up, and a gene's
  // reading is kept with the gene, so each expression mends on its own.
  const genome::Genome& first_genome = cells.genome(first);
  const genome::Genome& partner_genome = cells.genome(partner);
  if (first_expression != nullptr) {
    replace_reading(*first_expression, first_genome, k, *genome::genome_genes(partner_genome).at(k),
                    cells.genome_revision(first));
  }
  if (partner_expression != nullptr) {
    replace_reading(*partner_expression, partner_genome, k,
                    *genome::genome_genes(first_genome).at(k), cells.genome_revision(partner));
  }
}

}  // namespace

// Candidates are read by their place in the tick's list of cells, whose
// order (ascending ids) is the order in which they look for partners and
// the order that breaks ties between equally near partners. A candidate
// pairs with the nearest unpaired candidate of its pairing group: its
// species, or no species for those without one.
void exchange_genes(CellWorld& world, const TickValues& values, const TickIndexes& indexes) {
  const std::size_t n = values.cells.size();
  const DishGrid& crowd = indexes.crowd;
  const std::span<const CellHot> hot = world.cells.hot();
  const std::span<const CellCold> cold = world.cells.cold();
  // By slot of the crowd grid, which every cell is filed in: the search
  // reads them beside the positions.
  std::vector<std::uint32_t> group(crowd.slot_count(), UNAVAILABLE);
  bool wide = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (hot[i].energy < EXCHANGE_ENERGY) continue;
    const std::optional<std::uint64_t>& s = cold[i].species;
    const bool fits = !s || *s < NO_SPECIES;
    group[crowd.slot(i)] = !s || !fits ? NO_SPECIES : static_cast<std::uint32_t>(*s);
    wide = wide || !fits;
  }
  if (wide) rank_groups(cold, crowd, group);
  // Nobody has moved yet: each cell stands where the crowd grid filed it,
  // and its row gives the position without the grid's optional, which went
  // through memory and stalled each search.
  for (std::size_t c = 0; c < n; ++c) {
    std::uint32_t& own = group[crowd.slot(c)];
    if (own == UNAVAILABLE) continue;
    const std::uint32_t searched = own;
    // A candidate searches once, and no later one can take it: one within
    // reach would have been found here.
    own = UNAVAILABLE;
    const std::size_t partner =
        crowd.nearest_in_group(hot[c].position, PAIRING_RANGE, group.data(), searched);
    if (partner == DishGrid::NO_ITEM) continue;
    group[crowd.slot(partner)] = UNAVAILABLE;
    maybe_swap_gene(world, values.tick, c, partner);
  }
}

}  // namespace tavimor::world::cell_stage
