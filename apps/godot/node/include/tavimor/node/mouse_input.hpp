#pragma once
// The mouse: left-drag pans, the wheel zooms, a double click resets the view
// and a click selects the nearest living cell. Pilot steering reads the
// pointer every frame instead (frame_loop.hpp).

#include <optional>

#include "tavimor/node/engine_services.hpp"
#include "tavimor/node/node_state.hpp"

namespace tavimor::node {

inline constexpr float DRAG_THRESHOLD = 6.0f;
inline constexpr float ZOOM_STEP = 1.12f;
inline constexpr float MIN_ZOOM = 0.4f;
inline constexpr float MAX_ZOOM = 10.0f;
inline constexpr float PICK_RADIUS = 26.0f;

// Positions are in the node's own pixels; `area` is the one it fills.
void handle_mouse(NodeState& state, Vec2f area, const InputEvent& event);

// The living cell nearest to a screen point within the pick radius, lower id
// on equal distance.
std::optional<EntityId> pick_cell(const CellWorld& world, const ViewTransform& view, Vec2f point);

}  // namespace tavimor::node
