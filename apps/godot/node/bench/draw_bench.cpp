// One frame of the node drawn against a counting stand-in for the engine: the
// world at the population cap, as the node holds it after a fed spell. Shows
// the node's own cost of a frame and how many engine calls the frame makes;
// and the size of an hour's recording.

#include <benchmark/benchmark.h>

#include <cmath>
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

// An hour of a game at 1x, 60 frames a second, recorded: the script steers the
// pilot to a new direction every `range(0)` frames and the hazard changes every
// minute (fed, so that a pilot lives the hour).
void BM_RecordAnHourAtOneX(benchmark::State& state) {
  constexpr int FRAMES_PER_SECOND = 60;
  constexpr int FRAMES = 3600 * FRAMES_PER_SECOND;
  const auto frames_per_direction = static_cast<int>(state.range(0));
  std::size_t bytes = 0;
  std::int64_t ticks = 0;
  bool pilot_alive = false;
  for (auto _ : state) {
    CountingEngine engine;
    CellWorldNode node(engine);
    node.ready();
    node.set_pilot_input(static_cast<std::int64_t>(tavimor::node::PilotInput::Script));
    node.start_recording();
    for (int frame = 0; frame < FRAMES; ++frame) {
      const int turns = frame / frames_per_direction;
      const float angle = static_cast<float>(turns) * 2.4f;
      node.steer_pilot({std::cos(angle), std::sin(angle)});
      if (frame % (60 * FRAMES_PER_SECOND) == 0) node.set_hazard(-300 - frame / 3600);
      node.process(1.0 / FRAMES_PER_SECOND);
    }
    bytes = node.stop_recording().size();
    ticks = node.tick();
    pilot_alive = node.pilot_alive();
  }
  state.counters["replay_bytes"] = static_cast<double>(bytes);
  state.counters["ticks"] = static_cast<double>(ticks);
  state.counters["pilot_alive_at_end"] = pilot_alive ? 1.0 : 0.0;
}
BENCHMARK(BM_RecordAnHourAtOneX)
    ->Arg(15)
    ->Arg(60)
    ->Arg(300)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
