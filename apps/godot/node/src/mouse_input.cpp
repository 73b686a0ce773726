#include "tavimor/node/mouse_input.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavimor::node {
namespace {

constexpr Vec2f WORLD_CENTRE{1000.0f, 1000.0f};

float length(Vec2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Vec2f minus(Vec2f a, Vec2f b) { return {a.x - b.x, a.y - b.y}; }

void drag(NodeState& state, Vec2f area, Vec2f pointer) {
  if (!state.camera_drag) return;
  CameraDrag& held = *state.camera_drag;
  const Vec2f travel = minus(pointer, held.press_position);
  // A NaN length compares false and leaves the travel as it was.
  if (const float distance = length(travel); distance > held.max_travel) held.max_travel = distance;
  if (held.max_travel <= DRAG_THRESHOLD) return;
  state.manual_camera = true;
  // Keeps the world point under the press under the pointer.
  state.camera_center = minus(held.camera_at_press, state.view(area).world_offset(travel));
}

// Clearing manual_camera lets ease_camera move the view again. Dropping the drag means the release
// after a double click finds nothing held and picks no cell.
void reset_view(NodeState& state) {
  state.camera_center = WORLD_CENTRE;
  state.zoom = 1.0f;
  state.manual_camera = false;
  state.camera_drag.reset();
}

void release_left(NodeState& state, Vec2f area, Vec2f pointer) {
  const std::optional<CameraDrag> held = std::exchange(state.camera_drag, std::nullopt);
  if (!held || held->max_travel > DRAG_THRESHOLD || !state.world) return;
  state.selected = pick_cell(*state.world, state.view(area), pointer);
}

void press_left(NodeState& state, const MouseButton& button, Vec2f area) {
  if (button.double_click) {
    reset_view(state);
  } else if (button.pressed) {
    state.camera_drag = CameraDrag{button.position, state.camera_center, 0.0f};
  } else {
    release_left(state, area, button.position);
  }
}

void zoom_by_wheel(NodeState& state, std::int64_t button_index) {
  state.manual_camera = true;
  // The limits are applied after the step, so zoom stops exactly at MAX_ZOOM or MIN_ZOOM.
  state.zoom = button_index == MOUSE_BUTTON_WHEEL_UP ? std::min(state.zoom * ZOOM_STEP, MAX_ZOOM)
                                                     : std::max(state.zoom / ZOOM_STEP, MIN_ZOOM);
}

void handle_button(NodeState& state, Vec2f area, const MouseButton& button) {
  switch (button.button_index) {
    case MOUSE_BUTTON_LEFT:
      press_left(state, button, area);
      break;
    case MOUSE_BUTTON_WHEEL_UP:
    case MOUSE_BUTTON_WHEEL_DOWN:
      if (button.pressed) zoom_by_wheel(state, button.button_index);
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<EntityId> pick_cell(const CellWorld& world, const ViewTransform& view, Vec2f point) {
  std::optional<EntityId> nearest;
  float nearest_distance = 0.0f;
  for (std::size_t row = 0; row < world.cells.size(); ++row) {
    const EntityId id = world.cells.id(row);
    const Vec2i at = world.cells.hot()[row].position;
    const Vec2f screen = view.to_screen({static_cast<float>(at.x), static_cast<float>(at.y)});
    const float distance = length(minus(screen, point));
    if (distance <= PICK_RADIUS && (!nearest || distance < nearest_distance)) {
      nearest = id;
      nearest_distance = distance;
    }
  }
  return nearest;
}

void handle_mouse(NodeState& state, Vec2f area, const InputEvent& event) {
  if (const auto* motion = std::get_if<MouseMotion>(&event)) {
    drag(state, area, motion->position);
  } else {
    handle_button(state, area, std::get<MouseButton>(event));
  }
}

}  // namespace tavimor::node
