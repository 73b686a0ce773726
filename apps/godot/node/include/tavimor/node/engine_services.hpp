#pragma once
// What the node needs from the engine, as plain values and one interface of our
// own. The binding implements it over the engine object and converts types;
// nothing on this side knows the engine.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "tavimor/node/canvas.hpp"

namespace tavimor::node {

inline constexpr std::int64_t MOUSE_BUTTON_LEFT = 1;
inline constexpr std::int64_t MOUSE_BUTTON_WHEEL_UP = 4;
inline constexpr std::int64_t MOUSE_BUTTON_WHEEL_DOWN = 5;

// A place in the canvas: column x, column y and the origin, so that a point p
// lands at x * p.x + y * p.y + origin.
struct Transform2f {
  Vec2f x{1.0f, 0.0f};
  Vec2f y{0.0f, 1.0f};
  Vec2f origin;

  [[nodiscard]] constexpr Vec2f apply(Vec2f p) const {
    return {x.x * p.x + y.x * p.y + origin.x, x.y * p.x + y.y * p.y + origin.y};
  }
  // The transform back; a transform that flattens the plane has none, and
  // answers the identity.
  [[nodiscard]] constexpr Transform2f inverse() const {
    const float determinant = x.x * y.y - y.x * x.y;
    if (determinant == 0.0f || determinant != determinant) return {};
    const Transform2f back{
        {y.y / determinant, -x.y / determinant}, {-y.x / determinant, x.x / determinant}, {}};
    const Vec2f moved = back.apply(origin);
    return {back.x, back.y, {-moved.x, -moved.y}};
  }
};

// Positions are as the engine hands them: the viewport's pixels.
struct MouseMotion {
  Vec2f position;
};

struct MouseButton {
  std::int64_t button_index = 0;
  bool pressed = false;
  bool double_click = false;
  Vec2f position;
};

// Events of other kinds never reach the node; the binding drops them.
using InputEvent = std::variant<MouseMotion, MouseButton>;

// Where a frame is written in place, so it reaches the engine without a
// copy: points and colours (one each per vertex) and triangle indices.
struct FrameArrays {
  Vec2f* points = nullptr;
  PackedColour* colours = nullptr;
  std::int32_t* indices = nullptr;
};

class FrameStorage {
 public:
  virtual ~FrameStorage() = default;
  // Makes the arrays exactly this long, keeping the values written in the
  // part that stays, and answers where they start now (they may move; an
  // empty array may answer null). Earlier answers are void afterwards.
  virtual FrameArrays resize(std::size_t vertices, std::size_t indices) = 0;
};

class EngineServices {
 public:
  virtual ~EngineServices() = default;

  [[nodiscard]] virtual Vec2f viewport_size() const = 0;
  // In the viewport's pixels; none when the node has no viewport.
  [[nodiscard]] virtual std::optional<Vec2f> mouse_position() const = 0;
  // From the node's own pixels, the space it draws in, to the viewport's: its
  // own transform and its parents', its canvas layer's and the camera's.
  [[nodiscard]] virtual Transform2f canvas_transform() const = 0;
  // Whether a GUI control under the pointer takes the mouse away from what
  // lies beneath it.
  [[nodiscard]] virtual bool pointer_over_gui() const = 0;
  // Milliseconds since the engine started; never decreases.
  [[nodiscard]] virtual std::uint64_t ticks_msec() const = 0;
  virtual void queue_redraw() = 0;
  // One line on the engine's error output for a script method that refused
  // and answered an error code instead of stopping.
  virtual void report_error(std::string_view method, std::string_view problem) = 0;

  // Storage the engine lends for the frames it is handed in draw_triangles;
  // null when the frame is kept in our own memory.
  [[nodiscard]] virtual FrameStorage* frame_storage() { return nullptr; }
  // A whole frame at once: triangles (indices in threes) over vertices that
  // each carry their colour, painted in index order in the node's own pixel
  // coordinates and blended by alpha. Not called for an empty frame.
  virtual void draw_triangles(std::span<const Vec2f> points, std::span<const PackedColour> colours,
                              std::span<const std::int32_t> indices) = 0;
};

}  // namespace tavimor::node
