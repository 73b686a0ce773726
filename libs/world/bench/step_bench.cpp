// The world's speed in its named scenarios (tavimor/world/bench_scenarios.hpp):
// one tick at the population cap, a tick of the default world early and late
// in the day, ticks under extreme hazard, and the queries a selected cell's
// reports make. scripts/bench-compare.sh runs an older tree's own copy beside
// it and pairs the figures by name.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include "tavimor/world/bench_scenarios.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"

namespace {

using tavimor::world::cell_stage::CellWorld;
namespace scenarios = tavimor::world::scenarios;

void run_steps(benchmark::State& state, CellWorld& world) {
  for (auto _ : state) {
    world.step();
    benchmark::DoNotOptimize(world.cells.size());
  }
  state.counters["population"] = static_cast<double>(world.cells.size());
  state.counters["ticks_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The world stays at the cap: hazard -400 feeds every cell.
void BM_TickAtTheCap(benchmark::State& state) {
  CellWorld world = scenarios::world_at_cap();
  run_steps(state, world);
}
BENCHMARK(BM_TickAtTheCap)->Unit(benchmark::kMicrosecond);

// Ticks of the default world from a given tick on; each run steps on from
// where the last left, so a run covers a short stretch of the day.
CellWorld& early_in_the_day() {
  static CellWorld world = scenarios::default_world(scenarios::EARLY_DAY_TICK);
  return world;
}

CellWorld& late_in_the_day() {
  static CellWorld world = scenarios::default_world(scenarios::LATE_DAY_TICK);
  return world;
}

void BM_TickOfTheDefaultDay(benchmark::State& state) {
  run_steps(state, state.range(0) == 0 ? early_in_the_day() : late_in_the_day());
}
BENCHMARK(BM_TickOfTheDefaultDay)->ArgName("late")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A full dish under a negative hazard: every cell divides every tick and the
// culled newborns leave corpses, so with a strong one there are hundreds of
// births a tick and thousands of corpses to search for food.
void BM_TickUnderExtremeHazard(benchmark::State& state) {
  CellWorld world = scenarios::world_under_hazard(state.range(0), 100);
  run_steps(state, world);
  state.counters["resource_points"] = static_cast<double>(world.resource_points.size());
}
BENCHMARK(BM_TickUnderExtremeHazard)
    ->Arg(-400)
    ->Arg(scenarios::EXTREME_HAZARD)
    ->Arg(scenarios::MOST_NEGATIVE_HAZARD)
    ->Unit(benchmark::kMillisecond);

// What a trace line costs at the cap, once the birth log has grown.
void BM_StateDigestAtTheCap(benchmark::State& state) {
  const CellWorld world = scenarios::world_at_cap(20000);
  for (auto _ : state) benchmark::DoNotOptimize(tavimor::world::cell_stage::state_digest(world));
  state.counters["ancestry"] = static_cast<double>(world.ancestry.size());
}
BENCHMARK(BM_StateDigestAtTheCap)->Unit(benchmark::kMillisecond);

// Memory the birth log holds per record, whatever form it takes.
template <typename Log>
double bytes_per_record(const Log& log) {
  if constexpr (requires { log.bytes_per_record(); }) {
    return static_cast<double>(log.bytes_per_record());
  } else {
    return static_cast<double>(sizeof(log[0]));
  }
}

// A selected cell's line of descent once ten million cells have been born:
// the world at the cap with its birth log extended by chains of descent.
void BM_AncestorsAfterTenMillionBirths(benchmark::State& state) {
  static const CellWorld world = [] {
    CellWorld grown = scenarios::world_at_cap();
    constexpr std::uint64_t BIRTHS = 10'000'000;
    for (std::uint64_t id = grown.ancestry.size(); id < BIRTHS; ++id) {
      // A parent born about one population earlier, as at the cap.
      grown.ancestry.push_back({id - 200 - id % 400, id, 1 + id % 3, grown.tick + id / 2});
    }
    return grown;
  }();
  const std::uint64_t selected = world.ancestry.size() - 1;
  for (auto _ : state) benchmark::DoNotOptimize(world.ancestors_of(selected));
  state.counters["depth"] = static_cast<double>(world.ancestors_of(selected).size());
  state.counters["bytes_per_record"] = bytes_per_record(world.ancestry);
}
BENCHMARK(BM_AncestorsAfterTenMillionBirths)->Unit(benchmark::kMicrosecond);

// A selected cell's gene report reads its whole genome afresh.
void BM_GeneSummariesAtTheCap(benchmark::State& state) {
  const CellWorld world = scenarios::world_at_cap();
  const auto selected = world.cells.ids().back();
  for (auto _ : state) benchmark::DoNotOptimize(world.gene_summaries(selected));
}
BENCHMARK(BM_GeneSummariesAtTheCap)->Unit(benchmark::kMicrosecond);

}  // namespace
