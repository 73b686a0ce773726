#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tavimor/genetics/expression.hpp"
#include "tavimor/genetics/mutation.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"
#include "tavimor/world/tick_phases.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor;
using namespace tavimor::world::cell_stage;
using namespace tavimor::world::testing;

// Empty genomes at a population below 10 pay exactly 10 per tick.
constexpr std::int64_t TICK_COST = 10;

TEST(WorldLifecycle, ACellDividesAtSixtyThousandAndNotBelow) {
  CellWorld w = empty_dish();
  const EntityId parent = add_cell_at(w, {500, 500}, 60000 + TICK_COST);
  const EntityId short_of_it = add_cell_at(w, {1500, 1500}, 59999 + TICK_COST);
  w.step();
  EXPECT_EQ(hot_row(w, parent).energy, 30000);
  EXPECT_EQ(hot_row(w, short_of_it).energy, 59999);
  const EntityId child = 2;
  ASSERT_TRUE(w.cells.contains(child));
  EXPECT_EQ(hot_row(w, child).energy, 30000);
  EXPECT_EQ(cold_row(w, child).generation, 1u);
  EXPECT_EQ(cold_row(w, child).birth_tick, 1u);
  EXPECT_EQ(hot_row(w, child).velocity, (Vec2i{0, 0}));
  EXPECT_EQ(hot_row(w, child).surplus, std::nullopt);
  EXPECT_EQ(stored_genome(w, child),
            genetics::mutate(stored_genome(w, parent), {TEST_SEED, 1, parent, 0, 165}).genome);
  EXPECT_EQ(cold_row(w, child).species, 1u);
  EXPECT_EQ(w.ancestry.back(), (AncestryRecord{parent, child, 1, 1}));
  EXPECT_EQ(w.cells.size(), 3u);
  // The newborn's expression is in place for its first tick.
  const ExpressedGenome* expression = kept_expression(w, child);
  ASSERT_NE(expression, nullptr);
  EXPECT_EQ(expression->genome_revision, w.cells.genome_revision(*w.cells.row_of(child)));
  EXPECT_EQ(expression->phenotype, hot_row(w, child).phenotype);
}

// A newborn's kept expression, from the readings kept with its genes (those
// it shares with its parent read before it was born), is what its genome
// expressed afresh gives.
TEST(WorldLifecycle, NewbornsExpressTheirOwnGenomesWhatTheyInherit) {
  CellWorld w = empty_dish();
  std::vector<EntityId> parents;
  for (std::int32_t i = 0; i < 40; ++i) {
    CellSpec spec;
    spec.position = {40 + 45 * i, 40 + 45 * i};
    spec.energy = 200000;
    spec.genome = genesis_genome(TEST_SEED + static_cast<std::uint64_t>(i % 4));
    parents.push_back(add_cell(w, spec));
  }
  w.step();
  std::size_t mutated = 0;
  for (std::size_t i = 0; i < w.ancestry.size(); ++i) {
    const AncestryRecord birth = w.ancestry[i];
    ASSERT_TRUE(birth.parent.has_value());
    const genome::Genome& child = stored_genome(w, birth.id);
    if (!(child == stored_genome(w, *birth.parent))) ++mutated;
    const ExpressedGenome* kept = kept_expression(w, birth.id);
    ASSERT_NE(kept, nullptr);
    const std::vector<genome::Protein> fresh = expressed_afresh(child);
    EXPECT_EQ(kept->development, development_sums(fresh));
    EXPECT_EQ(kept->phenotype, genetics::develop(fresh));
  }
  EXPECT_EQ(w.ancestry.size(), parents.size());
  EXPECT_GT(mutated, 0u);
  EXPECT_LT(mutated, parents.size());
}

TEST(WorldLifecycle, ChildrenOfOneTickGetConsecutiveIdsInParentOrder) {
  CellWorld w = empty_dish();
  for (int i = 0; i < 10; ++i) {
    const bool divides = i == 3 || i == 9;
    add_cell_at(w, {100 + 180 * i, 1000}, divides ? 70000 : 20000);
  }
  w.step();
  ASSERT_EQ(w.ancestry.size(), 2u);
  EXPECT_EQ(w.ancestry[0], (AncestryRecord{3, 10, 1, 1}));
  EXPECT_EQ(w.ancestry[1], (AncestryRecord{9, 11, 1, 1}));
}

TEST(WorldLifecycle, NewbornsArePlacedNearTheParentInsideTheDish) {
  CellWorld w = empty_dish();
  TickOutcome outcome;
  for (EntityId child = 0; child < 40; ++child) {
    w.spawn();
    outcome.births.push_back({child, genome_of({}), {5, 1995}, 99});
  }
  create_newborns(w, outcome, 7);
  bool clamped = false;
  for (EntityId child = 0; child < 40; ++child) {
    const Vec2i at = hot_row(w, child).position;
    EXPECT_GE(at.x, 0);
    EXPECT_LE(at.x, 225);
    EXPECT_GE(at.y, 1775);
    EXPECT_LE(at.y, 2000);
    clamped = clamped || at.x == 0 || at.y == 2000;
    EXPECT_EQ(cold_row(w, child).generation, 1u);  // the parent has no row
  }
  EXPECT_TRUE(clamped);
  rng::Pcg32 place = w.rng.split({TEST_SEED, 7, 5, 0, 195});
  const auto ox = static_cast<std::int32_t>(place.below(441));
  const auto oy = static_cast<std::int32_t>(place.below(441));
  EXPECT_EQ(hot_row(w, 5).position,
            (Vec2i{std::max(5 + ox - 220, 0), std::min(1995 + oy - 220, 2000)}));
}

TEST(WorldLifecycle, StarvedCellsLeaveACorpseAndNoEntryButTheirRecord) {
  CellWorld w = empty_dish();
  w.ancestry = {{std::nullopt, 0, 1, 0}};
  const EntityId id = add_cell_at(w, {300, 300}, TICK_COST);
  hot_row(w, id).surplus = 5;
  w.step();
  EXPECT_FALSE(w.alive.contains(id));
  EXPECT_TRUE(w.cells.empty());
  ASSERT_EQ(w.resource_points.size(), 1u);
  EXPECT_EQ(w.resource_points[0].amount, 390);
  EXPECT_FALSE(w.resource_points[0].renewable);
  EXPECT_EQ(w.ancestors_of(id).size(), 1u);
}

// 405 cells: the five weakest go, lower ids first among equals, each leaving a
// corpse that has already decayed to 390 when the tick ends.
TEST(WorldLifecycle, TheCapRemovesTheWeakestWithStableTies) {
  CellWorld w = empty_dish();
  for (int i = 0; i < 405; ++i) add_cell_at(w, {(i % 20) * 100, (i / 20) * 100}, 9000);
  hot_row(w, 404).energy = 4000;
  for (const EntityId tied : {7u, 50u, 100u, 200u, 300u}) hot_row(w, tied).energy = 5000;
  w.step();
  EXPECT_EQ(w.cells.size(), 400u);
  for (const EntityId gone : {404u, 7u, 50u, 100u, 200u})
    EXPECT_FALSE(w.cells.contains(gone)) << gone;
  EXPECT_TRUE(w.cells.contains(300));
  ASSERT_EQ(w.resource_points.size(), 5u);
  for (const ResourcePoint& p : w.resource_points) EXPECT_EQ(p.amount, 390);
}

TEST(WorldLifecycle, ANewbornCulledAtBirthKeepsItsRecordAndNothingElse) {
  CellWorld w = empty_dish();
  // 401 cells; the cost per tick is 10 + 401 / 10.
  const EntityId parent = add_cell_at(w, {0, 0}, 60000 + 50);
  for (int i = 0; i < 400; ++i) add_cell_at(w, {(i % 20) * 100 + 50, (i / 20) * 100 + 50}, 40000);
  w.pilot_id = parent;
  w.pilot_intent.kind = PilotIntent::Kind::Idle;
  w.step();
  const EntityId child = 401;
  EXPECT_EQ(w.cells.size(), 400u);
  EXPECT_FALSE(w.cells.contains(parent));
  EXPECT_FALSE(w.cells.contains(child));
  EXPECT_EQ(w.ancestry.back(), (AncestryRecord{parent, child, 1, 1}));
  // Succession runs after the cap: the culled pilot has no living descendant.
  EXPECT_FALSE(w.has_pilot());
}

// One tick with a division, a starvation and a cap that takes the parent and
// its newborn: the report counts each once, and every removed cell, culled or
// starved, has the tick it left in; the next tick reports afresh. The ids
// start high, as in a world resumed late: the death ticks take memory by the
// birth record, not by the id.
TEST(WorldLifecycle, TheTickReportsWhatLeftAndWhenWithoutTouchingTheState) {
  CellWorld w = empty_dish();
  const EntityId first = EntityId{1} << 27;
  w.next_id = first;
  // 402 cells with their birth records; the cost per tick is 10 + 402 / 10.
  const EntityId parent = add_cell_at(w, {0, 0}, 60000 + 50);
  const EntityId starving = add_cell_at(w, {1990, 1990}, 1);
  for (int i = 0; i < 400; ++i) add_cell_at(w, {(i % 20) * 100 + 50, (i / 20) * 100 + 50}, 40000);
  for (EntityId id = first; id < w.next_id; ++id) w.ancestry.push_back({{}, id, 1, 0});
  w.step();
  const EntityId child = first + 402;
  EXPECT_EQ(w.last_tick, (TickReport{1, 1, 2}));
  for (const EntityId gone : {parent, starving, child}) EXPECT_EQ(w.death_tick(gone), 1u) << gone;
  for (const EntityId alive : {first + 2, first + 401}) EXPECT_FALSE(w.death_tick(alive)) << alive;
  EXPECT_FALSE(w.death_tick(EntityId{1} << 40));
  EXPECT_LE(w.death_ticks.capacity(), 2 * w.ancestry.size());
  CellWorld unobserved = w;
  unobserved.last_tick = {};
  unobserved.death_ticks.clear();
  EXPECT_EQ(state_dump(unobserved), state_dump(w));
  w.step();
  EXPECT_EQ(w.last_tick, (TickReport{}));
}

}  // namespace
