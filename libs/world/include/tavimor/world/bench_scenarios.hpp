#pragma once
// The named worlds in which the world's speed is measured, one per figure,
// shared by the benchmarks and the tests that pin their histories. Each has
// the runner command that builds the same world, which is how an older build
// is compared whole (scripts/bench-compare.sh --day).

#include <cstdint>
#include <limits>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::scenarios {

using cell_stage::CellWorld;

// The runner's default seed and founder count.
inline constexpr std::uint64_t DEFAULT_SEED = 0xC0FFEE5EED;
inline constexpr std::uint32_t DEFAULT_FOUNDERS = 6;

// Fed well enough that the population reaches the cap and stays there.
inline constexpr std::int64_t CAP_HAZARD = -400;
inline constexpr std::uint64_t CAP_REACHED_BY = 2000;

// A feeding so strong that corpses pile up: thousands of resource points.
inline constexpr std::int64_t EXTREME_HAZARD = -30000;
inline constexpr std::int64_t MOST_NEGATIVE_HAZARD = std::numeric_limits<std::int64_t>::min();
inline constexpr std::uint32_t EXTREME_FOUNDERS = 400;

// Ticks at which the default day is compared with itself: early, and the
// start of the day's last hour.
inline constexpr std::uint64_t EARLY_DAY_TICK = 100000;
inline constexpr std::uint64_t LATE_DAY_TICK =
    cell_stage::TICKS_PER_DAY - cell_stage::TICKS_PER_HOUR;

inline void run_to(CellWorld& world, std::uint64_t tick) {
  while (world.tick < tick) world.step();
}

// tavimor-sim --ticks N
inline CellWorld default_world(std::uint64_t tick = 0) {
  CellWorld world(DEFAULT_SEED, DEFAULT_FOUNDERS);
  run_to(world, tick);
  return world;
}

// tavimor-sim --hazard -400 --ticks N (the cap is reached at tick ~1150).
inline CellWorld world_at_cap(std::uint64_t tick = CAP_REACHED_BY) {
  CellWorld world(DEFAULT_SEED, DEFAULT_FOUNDERS);
  world.hazard = CAP_HAZARD;
  run_to(world, tick);
  return world;
}

// tavimor-sim --founders 400 --hazard H --ticks N
inline CellWorld world_under_hazard(std::int64_t hazard, std::uint64_t tick) {
  CellWorld world(DEFAULT_SEED, EXTREME_FOUNDERS);
  world.hazard = hazard;
  run_to(world, tick);
  return world;
}

}  // namespace tavimor::world::scenarios
