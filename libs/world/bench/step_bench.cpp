// One tick of the world: the default world after it has grown for a while,
// and a world held at the population cap, where the tick costs the most.

#include <benchmark/benchmark.h>

#include <cstdint>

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

}  // namespace
