// The benchmarks' named worlds are the runner's worlds: each reaches the
// digest that the runner prints for the same command.

#include "tavimor/world/bench_scenarios.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tavimor/world/state_dump.hpp"

namespace {

using namespace tavimor::world;

TEST(BenchScenarios, EachNamedWorldIsTheRunnersWorld) {
  EXPECT_EQ(cell_stage::state_digest(scenarios::default_world(5000)), "ebc38b1a1316056f");
  const cell_stage::CellWorld at_cap = scenarios::world_at_cap();
  EXPECT_EQ(at_cap.cells.size(), cell_stage::POPULATION_CAP);
  EXPECT_EQ(cell_stage::state_digest(at_cap), "498530812eeaf561");
  EXPECT_EQ(cell_stage::state_digest(scenarios::world_under_hazard(scenarios::EXTREME_HAZARD, 20)),
            "cf27225c949be65f");
  EXPECT_EQ(
      cell_stage::state_digest(scenarios::world_under_hazard(scenarios::MOST_NEGATIVE_HAZARD, 20)),
      "69d3c30bdbc3daa0");
}

}  // namespace
