#pragma once
// A frame's drawing gathered into our own buffers: every primitive becomes
// triangles over vertices that carry their colour, in call order, so the whole
// frame reaches the engine in one call. Shapes are cut the way the engine cuts
// its own primitives (64-point circles, arcs through their points, lines as
// quads, thin lines one pixel across), so the picture stays the engine's.

#include <cstdint>
#include <span>
#include <vector>

#include "tavimor/node/canvas.hpp"

namespace tavimor::node {

class FrameGeometry final : public Canvas {
 public:
  // Empties the frame; the buffers keep their room for the next one.
  void clear();
  [[nodiscard]] bool empty() const { return indices_.empty(); }
  [[nodiscard]] std::span<const Vec2f> points() const { return points_; }
  [[nodiscard]] std::span<const Colour> colours() const { return colours_; }
  // Three per triangle, into points() and colours().
  [[nodiscard]] std::span<const std::int32_t> indices() const { return indices_; }

  void draw_rect(Vec2f position, Vec2f size, Colour colour) override;
  void draw_circle(Vec2f centre, float radius, Colour colour) override;
  void draw_arc(Vec2f centre, float radius, float start_angle, float end_angle,
                std::int32_t point_count, Colour colour, float width) override;
  void draw_line(Vec2f from, Vec2f to, Colour colour, float width) override;
  void draw_polyline(std::span<const Vec2f> points, Colour colour, float width) override;
  void draw_colored_polygon(std::span<const Vec2f> points, Colour colour) override;

 private:
  std::int32_t add_vertex(Vec2f point, Colour colour);
  void add_triangle(std::int32_t a, std::int32_t b, std::int32_t c);
  // Corners in order around the quad.
  void add_quad(Vec2f a, Vec2f b, Vec2f c, Vec2f d, Colour colour);
  void add_thin_segment(Vec2f from, Vec2f to, Colour colour);
  void add_wide_polyline(std::span<const Vec2f> points, Colour colour, float width);

  struct ArcDirections {
    float start_angle;
    float end_angle;
    std::int32_t point_count;
    std::vector<Vec2f> directions;
  };
  const std::vector<Vec2f>& arc_directions(float start_angle, float end_angle, std::int32_t point_count);

  std::vector<Vec2f> points_;
  std::vector<Colour> colours_;
  std::vector<std::int32_t> indices_;
  std::vector<ArcDirections> arc_directions_;  // kept across frames
  std::vector<Vec2f> arc_points_;            // reused by every arc
  std::vector<std::int32_t> polygon_corners_;  // reused by every polygon
};

}  // namespace tavimor::node
