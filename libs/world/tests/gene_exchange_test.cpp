#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "tavimor/genetics/expression.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/tick_phases.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor;
using namespace tavimor::world::cell_stage;
using namespace tavimor::world::testing;

// Must equal the purpose code in streams.hpp; with another value the rolls predicted here would
// not be the ones the exchange draws.
constexpr std::uint32_t GENE_EXCHANGE = 182;

// The first tick after `after` at which the pair's exchange roll (1 in 40)
// comes out as wanted.
std::uint64_t tick_where_roll(const CellWorld& w, EntityId first, EntityId partner, bool succeeds,
                              std::uint64_t after = 0) {
  // Splitting a stream leaves the world unchanged, so trying ticks has no effect on the later
  // exchange. The order of the two ids is part of the key: `first` must be the cell that opens the
  // pair, here the one added earlier.
  for (std::uint64_t t = after + 1;; ++t) {
    if ((w.rng.split({TEST_SEED, t, first, partner, GENE_EXCHANGE}).below(40) == 0) == succeeds) {
      return t;
    }
  }
}

// The default energy of 12000 is the least that lets a cell exchange, as the 11999 case further
// down shows.
EntityId add_donor(CellWorld& w, Vec2i at, std::uint64_t gene_id,
                   std::optional<std::uint64_t> species = 1, std::int64_t energy = 12000) {
  CellSpec spec;
  spec.position = at;
  spec.energy = energy;
  spec.species = species;
  spec.genome = genome_of({sugar_enzyme(gene_id)});
  return add_cell(w, spec);
}

// Gene exchange as the tick at `tick` runs it.
void exchange_at(CellWorld& w, std::uint64_t tick) {
  exchange_genes(w, capture_tick_values(w, tick), build_tick_indexes(w));
}

std::uint64_t first_gene_id(const CellWorld& w, EntityId id) {
  return stored_genome(w, id).chromosome_sets[0][0].genes[0].id;
}

TEST(WorldGeneExchange, PartnersPairUpToOneHundredFortyUnitsApart) {
  for (const std::int32_t gap : {140, 141}) {
    CellWorld w = empty_dish();
    const EntityId a = add_donor(w, {500, 500}, 1);
    const EntityId b = add_donor(w, {500 + gap, 500}, 2);
    exchange_at(w, tick_where_roll(w, a, b, true));
    EXPECT_EQ(first_gene_id(w, a), gap == 140 ? 2u : 1u) << gap;
    EXPECT_EQ(first_gene_id(w, b), gap == 140 ? 1u : 2u) << gap;
  }
}

// A swap mends the cells' kept expressions from the readings kept with the
// swapped genes; what they then hold is what expressing the new genomes
// afresh gives.
TEST(WorldGeneExchange, KeptExpressionsFollowTheSwappedGenes) {
  CellWorld w = empty_dish();
  const EntityId a = add_donor(w, {500, 500}, 1);
  const EntityId b = add_donor(w, {600, 500}, 2);
  const std::uint64_t t = tick_where_roll(w, a, b, true);
  const TickValues values = capture_tick_values(w, t);
  TickIndexes indexes = build_tick_indexes(w);
  for (const EntityId id : {a, b}) {
    (void)perceive_row(w, values, indexes, values.listed_position(id), hot_row(w, id).position);
  }
  exchange_at(w, t);
  ASSERT_EQ(first_gene_id(w, a), 2u);
  for (const EntityId id : {a, b}) {
    const ExpressedGenome& kept = *kept_expression(w, id);
    const std::vector<genome::Protein> fresh = expressed_afresh(stored_genome(w, id));
    EXPECT_EQ(kept.genome_revision, w.cells.genome_revision(*w.cells.row_of(id)));
    EXPECT_EQ(kept.development, development_sums(fresh));
    EXPECT_EQ(kept.phenotype, genetics::develop(fresh));
  }
}

// Swap after swap between cells of random genomes, each kept expression is
// the one made afresh from the genome as it now is, whether the swap changed
// the cell's regulation (all genes regulated again) or not (the sums mended).
TEST(WorldGeneExchange, KeptExpressionsStayFreshOverManySwaps) {
  CellWorld w = empty_dish();
  rng::Pcg32 stream = rng::split(9, {1, 2, 3, 4, 5});
  std::vector<EntityId> cells;
  for (const Vec2i at : {Vec2i{500, 500}, Vec2i{600, 500}}) {
    std::vector<genome::Gene> genes;
    genes.reserve(40);
    for (int i = 0; i < 40; ++i) genes.push_back(random_gene(stream, stream.next_u32()));
    CellSpec spec;
    spec.position = at;
    spec.energy = 12000;
    spec.species = 1;
    spec.genome = genome_of(std::move(genes));
    cells.push_back(add_cell(w, spec));
  }
  std::uint64_t t = 0;
  for (int swap = 0; swap < 60; ++swap) {
    t = tick_where_roll(w, cells[0], cells[1], true, t);
    const TickValues values = capture_tick_values(w, t);
    TickIndexes indexes = build_tick_indexes(w);
    for (const EntityId id : cells) {
      (void)perceive_row(w, values, indexes, values.listed_position(id), hot_row(w, id).position);
    }
    exchange_at(w, t);
    for (const EntityId id : cells) {
      CellWorld fresh = w;
      fresh.cells.expression(*fresh.cells.row_of(id)).reset();
      const TickValues again = capture_tick_values(fresh, t);
      TickIndexes again_indexes = build_tick_indexes(fresh);
      const Perception fresh_seen = perceive_row(
          fresh, again, again_indexes, again.listed_position(id), hot_row(fresh, id).position);
      const ExpressedGenome& made = *kept_expression(fresh, id);
      const ExpressedGenome& kept = *kept_expression(w, id);
      ASSERT_EQ(kept.genome_revision, w.cells.genome_revision(*w.cells.row_of(id)));
      EXPECT_EQ(kept.regulation, made.regulation) << swap;
      EXPECT_EQ(kept.development, made.development) << swap;
      EXPECT_EQ(kept.phenotype, made.phenotype) << swap;
      EXPECT_EQ(kept.expression_load, made.expression_load) << swap;
      EXPECT_EQ(kept.folded_targets, made.folded_targets) << swap;
      EXPECT_EQ(kept.edible_counts, made.edible_counts) << swap;
      EXPECT_EQ(kept.edible_kinds, made.edible_kinds) << swap;
      EXPECT_EQ(kept.uptake_strengths, made.uptake_strengths) << swap;
      // Summed at this tick's pool before the swap, and mended by it.
      TickIndexes kept_indexes = build_tick_indexes(w);
      EXPECT_EQ(
          perceive_row(w, values, kept_indexes, values.listed_position(id), hot_row(w, id).position)
              .uptake_sum,
          fresh_seen.uptake_sum)
          << swap;
    }
  }
}

// The first cell pairs with its nearest partner whatever the roll; the third
// is then left without anyone to pair with.
TEST(WorldGeneExchange, APairedCellTakesPartInNoOtherPairThatTick) {
  CellWorld w = empty_dish();
  const EntityId a = add_donor(w, {500, 500}, 1);
  const EntityId b = add_donor(w, {600, 500}, 2);
  const EntityId c = add_donor(w, {700, 500}, 3);
  for (std::uint64_t t = 1;; ++t) {
    const bool first_pair_swaps = w.rng.split({TEST_SEED, t, a, b, GENE_EXCHANGE}).below(40) == 0;
    const bool third_would_swap = w.rng.split({TEST_SEED, t, c, b, GENE_EXCHANGE}).below(40) == 0;
    if (first_pair_swaps || !third_would_swap) continue;
    exchange_at(w, t);
    break;
  }
  EXPECT_EQ(first_gene_id(w, a), 1u);
  EXPECT_EQ(first_gene_id(w, b), 2u);
  EXPECT_EQ(first_gene_id(w, c), 3u);
}

// A candidate takes the nearest unpaired candidate of its group, the lower
// place of two equally near ones, and the next unpaired one then searches
// among the rest: on the dish, and off it, where no vectorised pass applies.
TEST(WorldGeneExchange, EachCandidateTakesTheNearestUnpairedOneTheLowerPlaceOfEquals) {
  for (const std::int32_t y : {500, -100}) {
    CellWorld w = empty_dish();
    const EntityId a = add_donor(w, {500, y}, 1);
    const EntityId b = add_donor(w, {600, y}, 2);
    const EntityId c = add_donor(w, {400, y}, 3);  // as near to a as b
    const EntityId d = add_donor(w, {260, y}, 4);  // within reach of c only
    const auto swaps = [&](std::uint64_t t, EntityId first, EntityId partner) {
      return w.rng.split({TEST_SEED, t, first, partner, GENE_EXCHANGE}).below(40) == 0;
    };
    std::uint64_t t = 1;
    while (!swaps(t, a, b) || swaps(t, a, c) || !swaps(t, c, d)) ++t;
    exchange_at(w, t);
    EXPECT_EQ(first_gene_id(w, a), 2u) << y;
    EXPECT_EQ(first_gene_id(w, b), 1u) << y;
    EXPECT_EQ(first_gene_id(w, c), 4u) << y;
    EXPECT_EQ(first_gene_id(w, d), 3u) << y;
  }
}

TEST(WorldGeneExchange, OnlyWellFedCellsOfOneSpeciesExchange) {
  struct Case {
    std::optional<std::uint64_t> species_a, species_b;
    std::int64_t energy_b;
    bool swaps;
  };
  for (const Case c :
       {Case{1, 1, 12000, true}, Case{1, 2, 12000, false}, Case{std::nullopt, 1, 12000, false},
        Case{std::nullopt, std::nullopt, 12000, true}, Case{1, 1, 11999, false},
        // Species ids past 32 bits are told apart in full, not by their low bits.
        Case{(std::uint64_t{1} << 32) + 1, 1, 12000, false},
        Case{0xFFFFFFFEu, std::nullopt, 12000, false}, Case{UINT64_MAX, UINT64_MAX, 12000, true}}) {
    CellWorld w = empty_dish();
    const EntityId a = add_donor(w, {500, 500}, 1, c.species_a);
    const EntityId b = add_donor(w, {510, 500}, 2, c.species_b, c.energy_b);
    exchange_at(w, tick_where_roll(w, a, b, true));
    EXPECT_EQ(first_gene_id(w, a), c.swaps ? 2u : 1u);
  }
}

TEST(WorldGeneExchange, TheSwappedIndexLiesWithinTheShorterGenome) {
  CellWorld w = empty_dish();
  CellSpec spec;
  spec.energy = 12000;
  spec.position = {500, 500};
  spec.genome = genome_of({sugar_enzyme(1)});
  const EntityId short_one = add_cell(w, spec);
  spec.position = {520, 500};
  spec.genome = genome_of({sugar_enzyme(2), sugar_enzyme(3), sugar_enzyme(4)});
  const EntityId long_one = add_cell(w, spec);
  spec.position = {1500, 1500};
  spec.genome = genome_of({});
  const EntityId empty = add_cell(w, spec);
  spec.position = {1510, 1500};
  spec.genome = genome_of({sugar_enzyme(5)});
  const EntityId lone = add_cell(w, spec);

  const std::uint64_t t = tick_where_roll(w, short_one, long_one, true);
  exchange_at(w, t);
  const auto& long_genes = stored_genome(w, long_one).chromosome_sets[0][0].genes;
  EXPECT_EQ(first_gene_id(w, short_one), 2u);
  EXPECT_EQ(long_genes[0].id, 1u);
  EXPECT_EQ(long_genes[1].id, 3u);
  EXPECT_EQ(long_genes[2].id, 4u);
  // The empty genome pairs but has nothing to give.
  CellWorld again = w;
  exchange_at(again, tick_where_roll(again, empty, lone, true));
  EXPECT_EQ(first_gene_id(again, lone), 5u);
}

}  // namespace
