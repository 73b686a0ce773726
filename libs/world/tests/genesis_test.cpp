#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "tavimor/domain/hash.hpp"
#include "tavimor/genetics/expression.hpp"
#include "tavimor/genetics/mutation.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor;
using namespace tavimor::world::cell_stage;
using world::testing::cold_row;
using world::testing::hot_row;
using world::testing::stored_genome;
using world::testing::TEST_SEED;

TEST(WorldGenesis, DefaultWorldHoldsFoundersFoodSheltersSpeciesAndRecords) {
  const CellWorld w(TEST_SEED, 6);
  EXPECT_EQ(w.tick, 0u);
  EXPECT_EQ(w.next_id, 6u);
  ASSERT_EQ(w.cells.size(), 6u);
  for (const EntityId id : w.cells.ids()) {
    EXPECT_EQ(hot_row(w, id).energy, 12000);
    EXPECT_GE(hot_row(w, id).position.x, 0);
    EXPECT_LE(hot_row(w, id).position.x, 1999);
    EXPECT_LE(hot_row(w, id).position.y, 1999);
    EXPECT_EQ(hot_row(w, id).velocity, (Vec2i{0, 0}));
    EXPECT_EQ(cold_row(w, id).birth_tick, 0u);
    EXPECT_EQ(cold_row(w, id).generation, 0u);
    EXPECT_EQ(hot_row(w, id).phenotype, genetics::develop(genetics::express(stored_genome(w, id))));
    EXPECT_GE(cold_row(w, id).species, 1u);
  }
  for (const CellHot& cell : w.cells.hot()) EXPECT_EQ(cell.surplus, std::nullopt);
  ASSERT_EQ(w.resource_points.size(), 24u);
  for (const ResourcePoint& p : w.resource_points) {
    EXPECT_EQ(p.amount, 1000);
    EXPECT_TRUE(p.renewable);
    EXPECT_LE(p.x, 1999);
    EXPECT_LE(p.y, 1999);
    EXPECT_LE(static_cast<int>(p.kind), 5);
  }
  EXPECT_EQ(w.shelter_points.size(), 3u);
  EXPECT_EQ(w.next_species_id, w.representatives.size() + 1);
  EXPECT_EQ(w.representatives.front().species(), 1u);
  EXPECT_TRUE(w.speciation_events.empty());
  EXPECT_FALSE(w.has_pilot());
  EXPECT_EQ(w.hazard, 0);
  ASSERT_EQ(w.ancestry.size(), 6u);
  for (EntityId id = 0; id < 6; ++id) {
    EXPECT_EQ(w.ancestry[id],
              (AncestryRecord{std::nullopt, id, cold_row(w, id).species.value_or(0), 0}));
  }
}

TEST(WorldGenesis, ZeroFoundersGiveAnEmptyDishWithFoodAndShelters) {
  const CellWorld w(TEST_SEED, 0);
  EXPECT_TRUE(w.cells.empty());
  EXPECT_EQ(w.resource_points.size(), 24u);
  EXPECT_EQ(w.shelter_points.size(), 3u);
  EXPECT_TRUE(w.ancestry.empty());
  EXPECT_TRUE(w.representatives.empty());
  EXPECT_EQ(w.next_species_id, 1u);
}

TEST(WorldGenesis, SameSeedGivesTheSameWorldAndAnotherSeedAnother) {
  // Each side builds its own world, so equal dumps show that the seed and the founder count settle
  // the whole state.
  EXPECT_EQ(state_dump(CellWorld(TEST_SEED, 6)), state_dump(CellWorld(TEST_SEED, 6)));
  EXPECT_NE(state_digest(CellWorld(TEST_SEED, 6)), state_digest(CellWorld(TEST_SEED + 1, 6)));
}

// Founders are the genesis genome mutated under their own key, placed by
// their own stream; food and shelters come from theirs.
TEST(WorldGenesis, EveryPlacementAndMutationComesFromItsOwnKey) {
  const CellWorld w(TEST_SEED, 4);
  const genome::Genome genesis = genesis_genome(TEST_SEED);
  for (std::uint64_t i = 0; i < 4; ++i) {
    EXPECT_EQ(stored_genome(w, i), genetics::mutate(genesis, {TEST_SEED, 0, i, 0, 209}).genome);
    rng::Pcg32 place = w.rng.split({TEST_SEED, 0, i, 0, 193});
    const auto x = static_cast<std::int32_t>(place.below(2000));
    const auto y = static_cast<std::int32_t>(place.below(2000));
    EXPECT_EQ(hot_row(w, i).position, (Vec2i{x, y}));
  }
  rng::Pcg32 point = w.rng.split({TEST_SEED, 0, 23, 0, 196});
  const auto px = static_cast<std::int32_t>(point.below(2000));
  const auto py = static_cast<std::int32_t>(point.below(2000));
  const auto kind = static_cast<genome::ResourceType>(point.below(6));
  EXPECT_EQ(w.resource_points[23], (ResourcePoint{px, py, 1000, kind, true}));
  rng::Pcg32 shelter = w.rng.split({TEST_SEED, 0, 2, 0, 198});
  const auto sx = static_cast<std::int32_t>(shelter.below(2000));
  const auto sy = static_cast<std::int32_t>(shelter.below(2000));
  EXPECT_EQ(w.shelter_points[2], (Vec2i{sx, sy}));
}

TEST(WorldGenesis, GenesisGenesAreStartStopFramesWithHashedIds) {
  const genome::Genome g = genesis_genome(TEST_SEED);
  ASSERT_EQ(g.chromosome_sets.size(), 1u);
  ASSERT_EQ(g.chromosome_sets[0].size(), 1u);
  const auto& genes = g.chromosome_sets[0][0].genes;
  ASSERT_EQ(genes.size(), 20u);
  EXPECT_EQ(g.seed, TEST_SEED);
  EXPECT_EQ(g.ploidy, 1u);
  using genome::Base;
  for (const genome::Gene& gene : genes) {
    // Sixty bases are twenty codons. The check is fatal because the slices below take three bases
    // from either end.
    ASSERT_EQ(gene.coding.size(), 60u);
    EXPECT_EQ(gene.promoter.size(), 12u);
    EXPECT_EQ((genome::Sequence(gene.coding.begin(), gene.coding.begin() + 3)),
              (genome::Sequence{Base::A, Base::U, Base::G}));
    EXPECT_EQ((genome::Sequence(gene.coding.end() - 3, gene.coding.end())),
              (genome::Sequence{Base::U, Base::A, Base::A}));
  }
  // The id is the digest of seed (8 bytes), "genesis" and the index (4 bytes), big-endian.
  std::array<std::uint8_t, 19> message = {0x00, 0x00, 0x00, 0xC0, 0xFF, 0xEE, 0x5E, 0xED, 'g', 'e',
                                          'n',  'e',  's',  'i',  's',  0,    0,    0,    7};
  EXPECT_EQ(genes[7].id, hash::leading_u64(hash::keccak256(message)));
  // A different index or a different seed alone is enough to change the id.
  EXPECT_NE(genes[7].id, genes[8].id);
  EXPECT_NE(genes[7].id, genesis_genome(TEST_SEED + 1).chromosome_sets[0][0].genes[7].id);
  // The stream is shared across genes: the second gene's bases follow the first's.
  rng::Pcg32 stream = sim::SeededRng{TEST_SEED}.split({TEST_SEED, 0, 0, 0, 208});
  // Gene 0 must be generated before gene 1: the call advances the stream, and gene 1 starts where
  // it stops.
  EXPECT_EQ(genesis_gene(TEST_SEED, 0, stream), genes[0]);
  EXPECT_EQ(genesis_gene(TEST_SEED, 1, stream), genes[1]);
}

}  // namespace
