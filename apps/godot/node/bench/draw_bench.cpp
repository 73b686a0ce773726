// One frame of the node drawn against a counting stand-in for the engine: the
// world at the population cap, as the node holds it after a fed spell. Shows
// the node's own cost of a frame and how many engine calls the frame makes.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "counting_engine.hpp"
#include "tavimor/node/cell_world_node.hpp"

namespace {

using tavimor::node::CellWorldNode;
using tavimor::node::bench::CountingEngine;

void BM_DrawAtTheCap(benchmark::State& state) {
  CountingEngine engine;
  CellWorldNode node(engine);
  node.ready();
  node.set_auto_step(false);
  node.set_hazard(-5000);
  while (node.population() < 400) node.step_once();
  node.set_hazard(0);
  engine.calls = engine.vertices = engine.triangles = 0;
  for (auto _ : state) node.draw();
  const auto frames = static_cast<double>(state.iterations());
  state.counters["engine_calls_per_frame"] = static_cast<double>(engine.calls) / frames;
  state.counters["vertices_per_frame"] = static_cast<double>(engine.vertices) / frames;
  state.counters["triangles_per_frame"] = static_cast<double>(engine.triangles) / frames;
  state.counters["cells"] = static_cast<double>(node.population());
}
BENCHMARK(BM_DrawAtTheCap)->Unit(benchmark::kMillisecond);

}  // namespace
