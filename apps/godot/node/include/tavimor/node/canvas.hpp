#pragma once
// What the painters draw with: the engine's canvas primitives as plain calls,
// so a frame can be gathered into our own buffers and handed over whole.

#include <cmath>
#include <cstdint>
#include <span>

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

// Width of the engine's thin line. Any width up to THIN_LINE_LIMIT is drawn
// as the engine draws its thin line: one pixel across, however it is scaled.
inline constexpr float THIN_LINE = -1.0f;
inline constexpr float THIN_LINE_LIMIT = 1.0f;

// Drawing happens in the node's own pixel coordinates, in call order, without
// antialiasing. Circles and rectangles are filled; arcs, lines and polylines
// take a width, THIN_LINE for the engine's thin line.
class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual void draw_rect(Vec2f position, Vec2f size, Colour colour) = 0;
  virtual void draw_circle(Vec2f centre, float radius, Colour colour) = 0;
  virtual void draw_arc(Vec2f centre, float radius, float start_angle, float end_angle,
                        std::int32_t point_count, Colour colour, float width) = 0;
  virtual void draw_line(Vec2f from, Vec2f to, Colour colour, float width) = 0;
  virtual void draw_polyline(std::span<const Vec2f> points, Colour colour, float width) = 0;
  // A simple polygon (no edge crosses another), filled.
  virtual void draw_colored_polygon(std::span<const Vec2f> points, Colour colour) = 0;
};

// A colour as a frame hands it to the engine: each component the nearest of
// 256 steps, in the order r, g, b, a.
struct PackedColour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend constexpr bool operator==(PackedColour, PackedColour) = default;
};

// Below 0 and NaN give 0, 1 and above give 255.
[[nodiscard]] inline std::uint8_t component_byte(float component) {
  if (!(component > 0.0f)) return 0;
  if (component >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(component * 255.0f));
}

[[nodiscard]] inline PackedColour packed_colour(Colour colour) {
  return {component_byte(colour.r), component_byte(colour.g), component_byte(colour.b),
          component_byte(colour.a)};
}

// The engine's hue/saturation/value colour (Color.from_hsv), alpha 1, to the
// bit: hue in turns, saturation and value 0..1.
[[nodiscard]] Colour hsv_colour(float hue, float saturation, float value);

}  // namespace tavimor::node
