// The world as scripts and the player drive it: any hazard, pilot intents of
// any direction, steps and frames, selection, following and reports, through
// the node's logic with a recording engine. The fuzz build checks the world's
// invariants after every tick, and the sanitizers every operation.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "recording_engine.hpp"
#include "tavimor/node/cell_world_node.hpp"

namespace {

using namespace tavimor;
using fuzz::FuzzInput;
using node::Vec2f;

// Work per input, in cells times ticks: enough for births, deaths, the cap and
// the pilot's succession, little enough that an input runs in milliseconds
// (a full dish under the sanitizers takes tens of them per tick).
constexpr std::int64_t MOST_CELL_TICKS = 2000;

float coordinate(FuzzInput& in) {
  return static_cast<float>(in.take<std::int32_t>() % 4000000) / 2.0f;
}

Vec2f point(FuzzInput& in) { return {coordinate(in), coordinate(in)}; }

void act(FuzzInput& in, node::CellWorldNode& cell_node, node::testing::RecordingEngine& engine) {
  switch (in.below(16)) {
    case 0:
      cell_node.set_hazard(in.take<std::int64_t>());
      break;
    case 1:
      cell_node.step_once();
      break;
    case 2:
      // A frame of up to two seconds.
      engine.clock_msec += 16;
      cell_node.process(static_cast<double>(in.take<std::uint16_t>()) / 32768.0);
      break;
    case 3:
      if (auto& world = cell_node.state().world)
        world->set_pilot_intent(in.take<std::int32_t>(), in.take<std::int32_t>());
      break;
    case 4:
      engine.mouse = point(in);
      break;
    case 5: {
      const Vec2f at = point(in);
      cell_node.unhandled_input(node::testing::left_press(at));
      cell_node.unhandled_input(node::testing::left_release(at));
      break;
    }
    case 6:
      cell_node.unhandled_input(node::MouseMotion{point(in)});
      break;
    case 7:
      cell_node.unhandled_input(
          node::MouseButton{in.take<std::int8_t>(), in.below(2) == 1, in.below(2) == 1, point(in)});
      break;
    case 8:
      cell_node.follow_selected();
      break;
    case 9:
      cell_node.stop_following();
      break;
    case 10:
      cell_node.deselect();
      break;
    case 11:
      cell_node.set_speed_multiplier(in.take<std::int64_t>());
      break;
    case 12:
      cell_node.set_auto_step(in.below(2) == 1);
      break;
    case 13:
      engine.frames.clear();
      cell_node.draw();
      break;
    case 14:
      (void)cell_node.take_followed_death_id();
      (void)cell_node.selected_genes_json();
      (void)cell_node.selected_ancestry_json();
      (void)cell_node.dominant_traits_summary();
      break;
    default:
      engine.viewport = {static_cast<float>(in.take<std::uint16_t>()),
                         static_cast<float>(in.take<std::uint16_t>())};
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  node::testing::RecordingEngine engine;
  node::CellWorldNode cell_node(engine);
  cell_node.ready();
  std::int64_t work = 0;
  while (!in.empty() && work < MOST_CELL_TICKS) {
    const std::int64_t tick = cell_node.tick();
    act(in, cell_node, engine);
    work += (cell_node.tick() - tick) * (cell_node.population() + 1);
  }
  return 0;
}
