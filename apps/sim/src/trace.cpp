#include "trace.hpp"

#include <string>

#include "tavimor/world/state_dump.hpp"
#include "tavimor/world/wide_int.hpp"

namespace tavimor::sim_runner {

std::string trace_line(const world::cell_stage::CellWorld& world, std::string_view digest) {
  std::string line;
  const auto field = [&](std::string_view name, const std::string& value) {
    if (!line.empty()) line += ' ';
    line += name;
    line += '=';
    line += value;
  };
  field("tick", std::to_string(world.tick));
  field("population", std::to_string(world.cells.size()));
  field("species", std::to_string(world.representatives.size()));
  field("max_generation", std::to_string(world.max_generation()));
  field("resource_pool", std::to_string(world.resource_pool()));
  field("resource_points", std::to_string(world.resource_points.size()));
  field("ancestry", std::to_string(world.ancestry.size()));
  field("speciation_events", std::to_string(world.speciation_events.size()));
  field("energy_total", world::to_decimal(world::cell_stage::energy_total(world)));
  field("digest", std::string(digest));
  return line;
}

}  // namespace tavimor::sim_runner
