#pragma once
// What the game may want to hear of as it happens: the node queues one entry
// per event, tick by tick, and the binding hands them on as signals after the
// call that caused them, so a frame of many ticks loses none.

#include <cstdint>
#include <optional>
#include <variant>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::node {

using world::cell_stage::EntityId;

struct SpeciesFounded {
  std::uint64_t species = 0;
  std::uint64_t tick = 0;
  friend constexpr bool operator==(const SpeciesFounded&, const SpeciesFounded&) = default;
};

// None on either side: no living pilot.
struct PilotChanged {
  std::optional<EntityId> previous;
  std::optional<EntityId> current;
  friend constexpr bool operator==(const PilotChanged&, const PilotChanged&) = default;
};

// None: nothing living is selected any more.
struct SelectionChanged {
  std::optional<EntityId> cell;
  friend constexpr bool operator==(const SelectionChanged&, const SelectionChanged&) = default;
};

struct FollowedCellDied {
  EntityId cell = 0;
  friend constexpr bool operator==(const FollowedCellDied&, const FollowedCellDied&) = default;
};

// The tick in which the last cell died.
struct Extinct {
  std::uint64_t tick = 0;
  friend constexpr bool operator==(const Extinct&, const Extinct&) = default;
};

// A replay played to its end, or stopped at the first tick whose recorded
// digest differs (none: every recorded digest was met).
struct ReplayFinished {
  std::optional<std::uint64_t> differing_tick;
  friend constexpr bool operator==(const ReplayFinished&, const ReplayFinished&) = default;
};

// In the order of the node's signals (node_methods.hpp).
using NodeEvent = std::variant<SpeciesFounded, PilotChanged, SelectionChanged, FollowedCellDied,
                               Extinct, ReplayFinished>;

}  // namespace tavimor::node
