#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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
  // The gains fit 15 * amount / 1000 rounded down: 66 gives 990 / 1000 = 0 and takes nothing, 67
  // gives 1005 / 1000 = 1. The last two cases straddle a reach of 60, since 36² + 48² is exactly
  // 60² and 36² + 49² is just over.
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
  // A sheltered hazard of 7 counts as 210 / 100 = 2, and the flat 10 makes -12. A negative hazard
  // is a gain and is cut to thirty percent in the same way: -100 gives 30 - 10 = 20.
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
  // Neither value is a multiple of 100, so the part below a whole hundred must be dropped.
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
  // An eighth is rounded down, so 100 loses 12 and 8 loses 1. Below 8 that would be 0 and the
  // minimum of one applies; a negative surplus is brought up to 0.
  for (const Case c :
       {Case{100, 88}, Case{8, 7}, Case{7, 6}, Case{1, 0}, Case{0, 0}, Case{-5, 0}}) {
    EXPECT_EQ(settle_energy(500, c.before, -10, 1000), (EnergyBalance{490, c.after})) << c.before;
  }
}

TEST(WorldBudget, OnlyAGainIsPartlyDivertedIntoTheSurplus) {
  // The last argument is a share in thousandths. Half of 200 goes to energy and half to the
  // surplus, which decays in the same call: 100 - 12 = 88.
  EXPECT_EQ(settle_energy(500, 0, 200, 500), (EnergyBalance{600, 88}));
  EXPECT_EQ(settle_energy(500, 0, 200, 0), (EnergyBalance{700, 0}));
  EXPECT_EQ(settle_energy(500, 40, -200, 500), (EnergyBalance{300, 35}));
}

TEST(WorldBudget, StoredEnergyAndSurplusSaturateInsteadOfOverflowing) {
  EXPECT_EQ(settle_energy(I64_MAX, 0, 1000, 0).energy, I64_MAX);
  EXPECT_EQ(settle_energy(I64_MIN + 5, 0, -1000, 0).energy, I64_MIN);
  // The surplus must decay before it is clamped: an eighth off five times I64_MAX is still too
  // large, whereas clamping first would leave only seven eighths of I64_MAX.
  EXPECT_EQ(settle_energy(0, I64_MAX, WideInt{I64_MAX} * 4, 1000), (EnergyBalance{0, I64_MAX}));
  BudgetTerms terms;
  terms.hazard = I64_MIN;
  terms.sheltered_now = true;
  EXPECT_TRUE(net_energy_change(terms, {}) == -(WideInt{I64_MIN} * 30 / 100) - 10);
}

// Each term and stored value just inside and just outside the range where
// 64-bit arithmetic cannot overflow: the same results as the formulas in
// 128 bits, truncating toward zero.
TEST(WorldBudget, TermsAtTheEdgesOfSixtyFourBitArithmeticGiveTheExactResults) {
  const auto truncated = [](WideInt n, WideInt d) { return n / d; };
  const auto saturated = [](WideInt v) {
    return static_cast<std::int64_t>(std::clamp<WideInt>(v, I64_MIN, I64_MAX));
  };
  genome::Phenotype p;
  p.speed = std::numeric_limits<std::int32_t>::max();
  p.body = std::numeric_limits<std::int32_t>::min();
  for (const std::int64_t edge :
       {std::int64_t{1} << 40, std::int64_t{1} << 50, std::int64_t{1} << 58, I64_MAX}) {
    for (const std::int64_t v : {edge - 1, edge, -edge + 1, -edge}) {
      for (std::size_t term = 0; term < 5; ++term) {
        BudgetTerms terms;
        terms.uptake_sum = term == 0 ? v : 777;
        terms.bite_gain = term == 1 ? v : 15;
        terms.expression_load = term == 2 ? v : 95000;
        terms.crowding_cost = term == 3 ? v : 27;
        terms.hazard = term == 4 ? v : -31;
        for (const bool sheltered : {false, true}) {
          terms.sheltered_now = sheltered;
          const WideInt h = terms.hazard;
          const WideInt expected =
              truncated(WideInt{terms.uptake_sum} * 50, 1000) + terms.bite_gain -
              terms.expression_load / 30000 - terms.crowding_cost - WideInt{3} * (p.speed / 100) -
              WideInt{2} * (p.body / 100) - (sheltered ? truncated(h * 30, 100) : h) - 10;
          EXPECT_TRUE(net_energy_change(terms, p) == expected) << term << " " << v;
        }
      }
    }
  }
  const std::int32_t senses[] = {0, 333, std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()};
  for (const WideInt net :
       {WideInt{1} << 31, (WideInt{1} << 31) - 1, -(WideInt{1} << 31) + 1, -(WideInt{1} << 31),
        WideInt{1} << 34, WideInt{1} << 45, WideInt{997}, WideInt{-997}}) {
    for (const std::int64_t stored :
         {(std::int64_t{1} << 62) - 1, std::int64_t{1} << 62, -(std::int64_t{1} << 62) + 1,
          -(std::int64_t{1} << 62), I64_MAX - 5, I64_MAX, I64_MIN, std::int64_t{12345}}) {
      for (const std::int32_t sense : senses) {
        const WideInt diverted = net > 0 ? truncated(WideInt{sense} * net, 1000) : 0;
        for (const bool energy_at_edge : {false, true}) {
          const std::int64_t energy = energy_at_edge ? stored : 4321;
          const std::int64_t surplus = energy_at_edge ? 800 : stored;
          WideInt s = WideInt{surplus} + diverted;
          s = s <= 0 ? 0 : std::max<WideInt>(s - std::max<WideInt>(s / 8, 1), 0);
          EXPECT_EQ(settle_energy(energy, surplus, net, sense),
                    (EnergyBalance{saturated(WideInt{energy} + net - diverted), saturated(s)}))
              << static_cast<std::int64_t>(net) << " " << stored << " " << sense;
        }
      }
    }
  }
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
