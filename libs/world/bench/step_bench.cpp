// One tick of the world: the default world after it has grown for a while,
// and a world held at the population cap, where the tick costs the most.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>

#include "tavimor/world/cell_stage.hpp"

namespace {

using tavimor::world::cell_stage::CellWorld;
using tavimor::world::cell_stage::POPULATION_CAP;

constexpr std::uint64_t NODE_SEED = 0xC0FFEE5EED;

void run_steps(benchmark::State& state, CellWorld& world) {
  for (auto _ : state) {
    world.step();
    benchmark::DoNotOptimize(world.energy.len());
  }
  state.counters["population"] = static_cast<double>(world.energy.len());
  state.counters["ticks_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StepDefaultWorld(benchmark::State& state) {
  CellWorld world(NODE_SEED, 6);
  for (std::int64_t t = 0; t < state.range(0); ++t) world.step();
  run_steps(state, world);
}
BENCHMARK(BM_StepDefaultWorld)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A negative hazard feeds every cell until the cap is reached; then the
// world runs on without it.
void BM_StepAtTheCap(benchmark::State& state) {
  CellWorld world(NODE_SEED, 6);
  world.hazard = -400;
  while (world.energy.len() < POPULATION_CAP) world.step();
  world.hazard = 0;
  run_steps(state, world);
}
BENCHMARK(BM_StepAtTheCap)->Unit(benchmark::kMillisecond);

// A full dish held under a strongly negative hazard: every cell divides every
// tick and the culled newborns leave corpses, so thousands of resource points
// pile up and every cell's food search slows.
void BM_StepUnderNegativeHazard(benchmark::State& state) {
  CellWorld world(NODE_SEED, POPULATION_CAP);
  world.hazard = state.range(0);
  for (int t = 0; t < 50; ++t) world.step();
  run_steps(state, world);
  state.counters["resource_points"] = static_cast<double>(world.resource_points.size());
}
BENCHMARK(BM_StepUnderNegativeHazard)
    ->Arg(-400)
    ->Arg(-30000)
    ->Arg(std::numeric_limits<std::int64_t>::min())
    ->Unit(benchmark::kMillisecond);

}  // namespace
