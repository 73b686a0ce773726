#pragma once
// Stand-ins for the engine. RecordingCanvas keeps every drawing call of the
// painters with its arguments; RecordingEngine keeps every frame handed to the
// engine as triangles and lets a test set the viewport, the node's place in
// it, the pointer, the GUI under it and the clock and feed mouse events.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tavimor/node/cell_world_node.hpp"
#include "tavimor/node/engine_services.hpp"

namespace tavimor::node::testing {

struct RectCall {
  Vec2f position;
  Vec2f size;
  Colour colour;
};
struct CircleCall {
  Vec2f centre;
  float radius = 0.0f;
  Colour colour;
};
struct ArcCall {
  Vec2f centre;
  float radius = 0.0f;
  float start_angle = 0.0f;
  float end_angle = 0.0f;
  std::int32_t point_count = 0;
  Colour colour;
  float width = 0.0f;
};
struct LineCall {
  Vec2f from;
  Vec2f to;
  Colour colour;
  float width = 0.0f;
};
struct PolylineCall {
  std::vector<Vec2f> points;
  Colour colour;
  float width = 0.0f;
};
struct PolygonCall {
  std::vector<Vec2f> points;
  Colour colour;
};

using DrawCall = std::variant<RectCall, CircleCall, ArcCall, LineCall, PolylineCall, PolygonCall>;

class RecordingCanvas : public Canvas {
 public:
  std::vector<DrawCall> calls;

  template <typename Call>
  [[nodiscard]] std::vector<Call> calls_of() const {
    std::vector<Call> found;
    for (const DrawCall& call : calls) {
      if (const auto* c = std::get_if<Call>(&call)) found.push_back(*c);
    }
    return found;
  }

  void draw_rect(Vec2f position, Vec2f size, Colour colour) override;
  void draw_circle(Vec2f centre, float radius, Colour colour) override;
  void draw_arc(Vec2f centre, float radius, float start_angle, float end_angle,
                std::int32_t point_count, Colour colour, float width) override;
  void draw_line(Vec2f from, Vec2f to, Colour colour, float width) override;
  void draw_polyline(std::span<const Vec2f> points, Colour colour, float width) override;
  void draw_colored_polygon(std::span<const Vec2f> points, Colour colour) override;
};

struct Triangle {
  std::array<Vec2f, 3> corners;
  std::array<PackedColour, 3> colours;
};

// The smallest axis-aligned box around some points.
struct Extent {
  Vec2f low{1e30f, 1e30f};
  Vec2f high{-1e30f, -1e30f};
  void add(Vec2f p);
  [[nodiscard]] bool empty() const { return low.x > high.x; }
  [[nodiscard]] Vec2f centre() const { return {(low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f}; }
  [[nodiscard]] Vec2f size() const { return {high.x - low.x, high.y - low.y}; }
};

// One frame as the engine received it.
struct Frame {
  std::vector<Vec2f> points;
  std::vector<PackedColour> colours;
  std::vector<std::int32_t> indices;

  [[nodiscard]] std::vector<Triangle> triangles() const;
  // Triangles whose three corners all have this colour, as the engine is
  // handed it, in painting order.
  [[nodiscard]] std::vector<Triangle> triangles_of(Colour colour) const;
  [[nodiscard]] Extent extent_of(Colour colour) const;
  // Position of the first and of the last triangle in this colour; none when absent.
  [[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> span_of(Colour colour) const;
};

class RecordingEngine : public EngineServices {
 public:
  Vec2f viewport{1080.0f, 880.0f};
  std::optional<Vec2f> mouse;
  Transform2f transform;
  bool over_gui = false;
  std::uint64_t clock_msec = 0;
  int redraws = 0;
  std::vector<Frame> frames;
  std::vector<std::string> errors;

  [[nodiscard]] Vec2f viewport_size() const override { return viewport; }
  [[nodiscard]] std::optional<Vec2f> mouse_position() const override { return mouse; }
  [[nodiscard]] Transform2f canvas_transform() const override { return transform; }
  [[nodiscard]] bool pointer_over_gui() const override { return over_gui; }
  [[nodiscard]] std::uint64_t ticks_msec() const override { return clock_msec; }
  void queue_redraw() override { ++redraws; }
  // As the engine shows them: "CellWorldNode.method: problem".
  void report_error(std::string_view method, std::string_view problem) override {
    errors.push_back("CellWorldNode." + std::string(method) + ": " + std::string(problem));
  }
  void draw_triangles(std::span<const Vec2f> points, std::span<const PackedColour> colours,
                      std::span<const std::int32_t> indices) override;
};

// Mouse events as the engine delivers them.
inline InputEvent motion(Vec2f position) { return MouseMotion{position}; }
inline InputEvent left_press(Vec2f position) {
  return MouseButton{MOUSE_BUTTON_LEFT, true, false, position};
}
inline InputEvent left_release(Vec2f position) {
  return MouseButton{MOUSE_BUTTON_LEFT, false, false, position};
}
inline InputEvent left_double_click(Vec2f position) {
  return MouseButton{MOUSE_BUTTON_LEFT, true, true, position};
}
inline InputEvent wheel_notch(std::int64_t button_index) {
  return MouseButton{button_index, true, false, {}};
}

inline void feed(CellWorldNode& node, std::initializer_list<InputEvent> events) {
  for (const InputEvent& event : events) node.unhandled_input(event);
}

}  // namespace tavimor::node::testing
