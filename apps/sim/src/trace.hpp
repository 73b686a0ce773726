#pragma once
// The runner's one-line summary of the world after a tick.

#include <string>
#include <string_view>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::sim_runner {

// "tick=T population=P ... digest=D", with D the digest of the state dump.
std::string trace_line(const world::cell_stage::CellWorld& world, std::string_view digest);

}  // namespace tavimor::sim_runner
