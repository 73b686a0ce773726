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
#include "tavimor/node/engine_services.hpp"

namespace tavimor::node {

// Plain vectors, for a frame kept in our own memory.
class VectorFrameStorage final : public FrameStorage {
 public:
  FrameArrays resize(std::size_t vertices, std::size_t indices) override;

 private:
  std::vector<Vec2f> points_;
  std::vector<PackedColour> colours_;
  std::vector<std::int32_t> indices_;
};

class FrameGeometry final : public Canvas {
 public:
  // Writes into the given storage, or into vectors of its own when none.
  explicit FrameGeometry(FrameStorage* storage = nullptr)
      : storage_(storage == nullptr ? &own_storage_ : storage) {}
  FrameGeometry(const FrameGeometry&) = delete;
  FrameGeometry& operator=(const FrameGeometry&) = delete;

  // Empties the frame and makes room for one a little larger than the last.
  void clear();
  // Trims the storage to the frame, as the engine takes it.
  void finish();
  [[nodiscard]] bool empty() const { return index_count_ == 0; }
  [[nodiscard]] std::span<const Vec2f> points() const { return {arrays_.points, vertex_count_}; }
  [[nodiscard]] std::span<const PackedColour> colours() const {
    return {arrays_.colours, vertex_count_};
  }
  // Three per triangle, into points() and colours().
  [[nodiscard]] std::span<const std::int32_t> indices() const {
    return {arrays_.indices, index_count_};
  }

  void draw_rect(Vec2f position, Vec2f size, Colour colour) override;
  void draw_circle(Vec2f centre, float radius, Colour colour) override;
  void draw_arc(Vec2f centre, float radius, float start_angle, float end_angle,
                std::int32_t point_count, Colour colour, float width) override;
  void draw_line(Vec2f from, Vec2f to, Colour colour, float width) override;
  void draw_polyline(std::span<const Vec2f> points, Colour colour, float width) override;
  void draw_colored_polygon(std::span<const Vec2f> points, Colour colour) override;

 private:
  // Where the next vertices and indices go, and the number of the first vertex.
  struct Room {
    Vec2f* points;
    PackedColour* colours;
    std::int32_t* indices;
    std::int32_t first;
  };
  // Takes room for this many vertices of one colour and indices.
  Room take(std::size_t vertices, Colour colour, std::size_t indices);
  void grow(std::size_t vertices, std::size_t indices);
  // Corners in order around the quad.
  void add_quad(Vec2f a, Vec2f b, Vec2f c, Vec2f d, Colour colour);
  void add_thin_polyline(std::span<const Vec2f> points, Colour colour);
  void add_wide_polyline(std::span<const Vec2f> points, Colour colour, float width);

  struct ArcDirections {
    float start_angle;
    float end_angle;
    std::int32_t point_count;
    std::vector<Vec2f> directions;
  };
  const std::vector<Vec2f>& arc_directions(float start_angle, float end_angle,
                                           std::int32_t point_count);

  VectorFrameStorage own_storage_;
  FrameStorage* storage_;
  FrameArrays arrays_;
  std::size_t vertex_count_ = 0;
  std::size_t index_count_ = 0;
  std::size_t vertex_room_ = 0;
  std::size_t index_room_ = 0;
  std::vector<ArcDirections> arc_directions_;  // kept across frames
  std::vector<Vec2f> arc_points_;              // reused by every arc
  std::vector<std::size_t> polygon_corners_;   // reused by every polygon
};

}  // namespace tavimor::node
