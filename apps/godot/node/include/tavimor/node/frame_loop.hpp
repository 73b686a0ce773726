#pragma once
// The per-frame decisions of the node that need no world: how many ticks are
// due, where the pointer asks the pilot to go, and how the camera eases.

#include <cstdint>
#include <optional>

#include "tavimor/node/node_state.hpp"

namespace tavimor::node {

inline constexpr std::uint32_t MAX_TICKS_PER_FRAME = 500;

// Adds the frame's time to the accumulator and returns the ticks to run now,
// leaving in the accumulator the time they do not use. Below two ticks per
// second the excess over a whole tick is dropped; above it a backlog beyond
// the per-frame cap is kept for later frames.
std::uint32_t schedule_ticks(double& accumulator, double delta, std::int64_t ticks_per_second);

// The world point under the pointer, in whole units inside the dish.
Vec2i pilot_target(const ViewTransform& view, Vec2f pointer);

// A script's steering direction as the intent vector the world quantises:
// scaled by a power of two, which keeps the ratio of whole components exact,
// so a direction in world units steers as the pointer at that offset does.
// Zero, or a component that is not finite, is no direction.
Vec2i script_intent(Vec2f direction);

// One frame's step toward the followed cell (zoom 2.5) or, with none, toward
// the whole dish (zoom 1); a fixed share per frame, whatever its length.
void ease_camera(NodeState& state, std::optional<Vec2i> followed_position);

}  // namespace tavimor::node
