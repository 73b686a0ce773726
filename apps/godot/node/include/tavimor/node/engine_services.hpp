#pragma once
// What the node needs from the engine, as plain values and one interface of our
// own. The binding implements it over the engine object and converts types;
// nothing on this side knows the engine.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace tavimor::node {

// Two floats with no padding, so a span of them is a contiguous array of
// float pairs.
struct Vec2f {
  float x = 0.0f;
  float y = 0.0f;
  friend constexpr bool operator==(Vec2f, Vec2f) = default;
};

// Components 0..1; the engine blends by alpha.
struct Colour {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  [[nodiscard]] constexpr Colour with_alpha(float alpha) const { return {r, g, b, alpha}; }
  friend constexpr bool operator==(Colour, Colour) = default;
};

// Width of the engine's thin line.
inline constexpr float THIN_LINE = -1.0f;

inline constexpr std::int64_t MOUSE_BUTTON_LEFT = 1;
inline constexpr std::int64_t MOUSE_BUTTON_WHEEL_UP = 4;
inline constexpr std::int64_t MOUSE_BUTTON_WHEEL_DOWN = 5;

// Positions are viewport pixels, the space the node draws in.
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

// Drawing happens in the node's own pixel coordinates, in call order, without
// antialiasing. Circles and rectangles are filled; arcs, lines and polylines
// take a width, THIN_LINE for the engine's thin line.
class EngineServices {
 public:
  virtual ~EngineServices() = default;

  [[nodiscard]] virtual Vec2f viewport_size() const = 0;
  // None when the node has no viewport.
  [[nodiscard]] virtual std::optional<Vec2f> mouse_position() const = 0;
  // Milliseconds since the engine started; never decreases.
  [[nodiscard]] virtual std::uint64_t ticks_msec() const = 0;
  virtual void queue_redraw() = 0;

  virtual void draw_rect(Vec2f position, Vec2f size, Colour colour) = 0;
  virtual void draw_circle(Vec2f centre, float radius, Colour colour) = 0;
  virtual void draw_arc(Vec2f centre, float radius, float start_angle, float end_angle,
                        std::int32_t point_count, Colour colour, float width) = 0;
  virtual void draw_line(Vec2f from, Vec2f to, Colour colour, float width) = 0;
  virtual void draw_polyline(std::span<const Vec2f> points, Colour colour, float width) = 0;
  virtual void draw_colored_polygon(std::span<const Vec2f> points, Colour colour) = 0;

  // The engine's hue/saturation/value colour, alpha 1.
  [[nodiscard]] virtual Colour from_hsv(float hue, float saturation, float value) const = 0;
};

}  // namespace tavimor::node
