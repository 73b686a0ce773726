#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/tick_phases.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor;
using namespace tavimor::world::cell_stage;
using namespace tavimor::world::testing;
using tavimor::world::WideInt;

constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();

TEST(WorldBudget, BitesNeedSixtySevenFoodAndReachFromWhereTheCellStood) {
  struct Case {
    std::int32_t amount;
    Vec2i from;
    std::int64_t gain;
    std::int32_t left;
  };
  for (const Case c : {Case{66, {0, 0}, 0, 66}, Case{67, {0, 0}, 1, 0}, Case{1000, {0, 0}, 15, 850},
                       Case{1000, {36, 48}, 15, 850}, Case{1000, {36, 49}, 0, 1000}}) {
    ResourcePoint point{0, 0, c.amount, genome::ResourceType::Sugar, true};
    EXPECT_EQ(bite(point, c.from), c.gain) << c.amount;
    EXPECT_EQ(point.amount, c.left) << c.amount;
  }
}

TEST(WorldBudget, TheHazardHitsFullyOutsideAndThirtyPercentInsideAShelter) {
  const genome::Phenotype plain;
  struct Case {
    std::int64_t hazard;
    bool sheltered;
    WideInt net;
  };
  for (const Case c : {Case{100, false, -110}, Case{100, true, -40}, Case{7, true, -12},
                       Case{-100, false, 90}, Case{-100, true, 20}}) {
    BudgetTerms terms;
    terms.hazard = c.hazard;
    terms.sheltered_now = c.sheltered;
    EXPECT_TRUE(net_energy_change(terms, plain) == c.net) << c.hazard << " " << c.sheltered;
  }
}

TEST(WorldBudget, EveryTermOfTheNetChangeCounts) {
  genome::Phenotype p;
  p.speed = 250;  // 3 x 2
  p.body = 399;   // 2 x 3
  BudgetTerms terms;
  terms.uptake_sum = 2000;  // 100
  terms.bite_gain = 15;
  terms.expression_load = 95000;  // 3
  terms.crowding_cost = 4;
  EXPECT_TRUE(net_energy_change(terms, p) == 100 + 15 - 3 - 4 - 6 - 6 - 10);
}

TEST(WorldBudget, SurplusDecaysByAnEighthAndAtLeastOne) {
  struct Case {
    std::int64_t before, after;
  };
  for (const Case c :
       {Case{100, 88}, Case{8, 7}, Case{7, 6}, Case{1, 0}, Case{0, 0}, Case{-5, 0}}) {
    EXPECT_EQ(settle_energy(500, c.before, -10, 1000), (EnergyBalance{490, c.after})) << c.before;
  }
}

TEST(WorldBudget, OnlyAGainIsPartlyDivertedIntoTheSurplus) {
  EXPECT_EQ(settle_energy(500, 0, 200, 500), (EnergyBalance{600, 88}));
  EXPECT_EQ(settle_energy(500, 0, 200, 0), (EnergyBalance{700, 0}));
  EXPECT_EQ(settle_energy(500, 40, -200, 500), (EnergyBalance{300, 35}));
}

TEST(WorldBudget, StoredEnergyAndSurplusSaturateInsteadOfOverflowing) {
  EXPECT_EQ(settle_energy(I64_MAX, 0, 1000, 0).energy, I64_MAX);
  EXPECT_EQ(settle_energy(I64_MIN + 5, 0, -1000, 0).energy, I64_MIN);
  EXPECT_EQ(settle_energy(0, I64_MAX, WideInt{I64_MAX} * 4, 1000), (EnergyBalance{0, I64_MAX}));
  BudgetTerms terms;
  terms.hazard = I64_MIN;
  terms.sheltered_now = true;
  EXPECT_TRUE(net_energy_change(terms, {}) == -(WideInt{I64_MIN} * 30 / 100) - 10);
}

// An empty genome at a population of one pays only the flat 10.
TEST(WorldBudget, ACellWithNothingPaysTheFlatCost) {
  CellWorld w = empty_dish();
  const EntityId id = add_cell_at(w, {1000, 1000}, 1000);
  w.step();
  EXPECT_EQ(hot_row(w, id).energy, 990);
  EXPECT_EQ(hot_row(w, id).surplus, 0);
}

TEST(WorldBudget, TheDawnTakesThreeQuartersFromCellsThatSpentTheNightExposed) {
  CellWorld w = empty_dish();
  w.tick = 107999;
  const EntityId exposed = add_cell_at(w, {100, 100}, 10011);
  const EntityId weak = add_cell_at(w, {400, 100}, 11);
  const EntityId sheltered = add_cell_at(w, {700, 100}, 10011);
  const EntityId parent = add_cell_at(w, {1000, 100}, 60010);
  w.sheltered.insert(sheltered);
  w.step();
  EXPECT_EQ(hot_row(w, exposed).energy, 2501);
  EXPECT_EQ(hot_row(w, weak).energy, 1);
  EXPECT_EQ(hot_row(w, sheltered).energy, 10001);
  EXPECT_EQ(hot_row(w, parent).energy, 7500);
  EXPECT_EQ(hot_row(w, parent + 1).energy, 30000);  // born this tick: not checked
  EXPECT_TRUE(w.sheltered.empty());
}

// Hazard at either end of the 64-bit range, for many ticks: every cell dies at
// once, or every cell gains until its energy saturates and the cap holds.
TEST(WorldBudget, ExtremeHazardsNeitherOverflowNorBreakTheWorld) {
  CellWorld dying(TEST_SEED, 6);
  dying.hazard = I64_MAX;
  for (int i = 0; i < 200; ++i) dying.step();
  EXPECT_TRUE(dying.cells.empty());

  CellWorld thriving(TEST_SEED, 6);
  thriving.hazard = I64_MIN;
  for (int i = 0; i < 30; ++i) thriving.step();
  EXPECT_EQ(thriving.cells.size(), 400u);
  for (const CellHot& cell : thriving.cells.hot()) EXPECT_GT(cell.energy, 0);
}

}  // namespace
