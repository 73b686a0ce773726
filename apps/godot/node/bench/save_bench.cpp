// What a game pays to save and to load: save_state and load_state on the
// node, at the population cap and after an in-game day of the default world
// (whose birth log holds every cell the day made).
//
//   build/bin/tavimor_node_bench --benchmark_filter=State
//
// The day's world is built once, on the first run that needs it (the runner's
// tavimor-sim --ticks 432000; some seconds).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "counting_engine.hpp"
#include "tavimor/node/cell_world_node.hpp"
#include "tavimor/world/bench_scenarios.hpp"
#include "tavimor/world_io/save_format.hpp"

namespace {

using tavimor::node::CellWorldNode;
using tavimor::node::ScriptBytes;
using tavimor::node::bench::CountingEngine;
namespace scenarios = tavimor::world::scenarios;

ScriptBytes dump_bytes(const tavimor::world::cell_stage::CellWorld& world) {
  const std::string dump = tavimor::world_io::dump_file(world);
  return {dump.begin(), dump.end()};
}

const ScriptBytes& cap_dump() {
  static const ScriptBytes dump = dump_bytes(scenarios::world_at_cap());
  return dump;
}

const ScriptBytes& day_dump() {
  static const ScriptBytes dump =
      dump_bytes(scenarios::default_world(tavimor::world::cell_stage::TICKS_PER_DAY));
  return dump;
}

void save_state(benchmark::State& state, const ScriptBytes& dump) {
  CountingEngine engine;
  CellWorldNode node(engine);
  node.ready();
  if (node.load_state(dump) != tavimor::node::ENGINE_OK) state.SkipWithError("not loaded");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const ScriptBytes save = node.save_state();
    bytes = save.size();
    benchmark::DoNotOptimize(save.data());
  }
  state.counters["save_bytes"] = static_cast<double>(bytes);
  state.counters["cells"] = static_cast<double>(node.population());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void load_state(benchmark::State& state, const ScriptBytes& dump) {
  CountingEngine engine;
  CellWorldNode node(engine);
  node.ready();
  if (node.load_state(dump) != tavimor::node::ENGINE_OK) state.SkipWithError("not loaded");
  const ScriptBytes save = node.save_state();
  for (auto _ : state) {
    if (node.load_state(save) != tavimor::node::ENGINE_OK) state.SkipWithError("refused");
  }
  state.counters["save_bytes"] = static_cast<double>(save.size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(save.size()));
}

void BM_SaveStateAtTheCap(benchmark::State& state) { save_state(state, cap_dump()); }
BENCHMARK(BM_SaveStateAtTheCap)->Unit(benchmark::kMillisecond);

void BM_LoadStateAtTheCap(benchmark::State& state) { load_state(state, cap_dump()); }
BENCHMARK(BM_LoadStateAtTheCap)->Unit(benchmark::kMillisecond);

void BM_SaveStateAfterADay(benchmark::State& state) { save_state(state, day_dump()); }
BENCHMARK(BM_SaveStateAfterADay)->Unit(benchmark::kMillisecond);

void BM_LoadStateAfterADay(benchmark::State& state) { load_state(state, day_dump()); }
BENCHMARK(BM_LoadStateAfterADay)->Unit(benchmark::kMillisecond);

}  // namespace
