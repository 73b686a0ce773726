/*
 * Records what is drawn and answers questions about it. Each canvas call is appended as one value
 * to a single list, so the order across different shapes is kept, and each batch of triangles
 * becomes one frame. The queries on a frame decode its index list anew on each call through
 * triangles(), so they follow the arrays as they stand and cache nothing.
 */
#include "recording_engine.hpp"

#include <algorithm>

namespace tavimor::node::testing {

void RecordingCanvas::draw_rect(Vec2f position, Vec2f size, Colour colour) {
  calls.emplace_back(RectCall{position, size, colour});
}

void RecordingCanvas::draw_circle(Vec2f centre, float radius, Colour colour) {
  calls.emplace_back(CircleCall{centre, radius, colour});
}

void RecordingCanvas::draw_arc(Vec2f centre, float radius, float start_angle, float end_angle,
                               std::int32_t point_count, Colour colour, float width) {
  calls.emplace_back(ArcCall{centre, radius, start_angle, end_angle, point_count, colour, width});
}

void RecordingCanvas::draw_line(Vec2f from, Vec2f to, Colour colour, float width) {
  calls.emplace_back(LineCall{from, to, colour, width});
}

void RecordingCanvas::draw_polyline(std::span<const Vec2f> points, Colour colour, float width) {
  // The span only views the caller's points, so they are copied to outlive the call.
  calls.emplace_back(PolylineCall{{points.begin(), points.end()}, colour, width});
}

void RecordingCanvas::draw_colored_polygon(std::span<const Vec2f> points, Colour colour) {
  calls.emplace_back(PolygonCall{{points.begin(), points.end()}, colour});
}

void RecordingEngine::draw_triangles(std::span<const Vec2f> points,
                                     std::span<const PackedColour> colours,
                                     std::span<const std::int32_t> indices) {
  frames.push_back({{points.begin(), points.end()},
                    {colours.begin(), colours.end()},
                    {indices.begin(), indices.end()}});
}

void Extent::add(Vec2f p) {
  low = {std::min(low.x, p.x), std::min(low.y, p.y)};
  high = {std::max(high.x, p.x), std::max(high.y, p.y)};
}

std::vector<Triangle> Frame::triangles() const {
  std::vector<Triangle> found;
  // Adding to i rather than subtracting from size() keeps an empty list from wrapping around. An
  // incomplete last triple is dropped: 7 indices give triangles at 0 and 3.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    Triangle t;
    for (std::size_t k = 0; k < 3; ++k) {
      // A negative index becomes a huge unsigned one, so at() throws instead of reading outside
      // the arrays.
      const auto at = static_cast<std::size_t>(indices.at(i + k));
      t.corners[k] = points.at(at);
      t.colours[k] = colours.at(at);
    }
    found.push_back(t);
  }
  return found;
}

std::vector<Triangle> Frame::triangles_of(Colour colour) const {
  std::vector<Triangle> found;
  const PackedColour wanted = packed_colour(colour);
  for (const Triangle& t : triangles()) {
    if (std::all_of(t.colours.begin(), t.colours.end(),
                    [&](PackedColour c) { return c == wanted; }))
      found.push_back(t);
  }
  return found;
}

// With no match the extent keeps its inverted starting bounds, which empty() reports.
Extent Frame::extent_of(Colour colour) const {
  Extent extent;
  for (const Triangle& t : triangles_of(colour)) {
    for (Vec2f corner : t.corners) extent.add(corner);
  }
  return extent;
}

std::optional<std::pair<std::size_t, std::size_t>> Frame::span_of(Colour colour) const {
  std::optional<std::pair<std::size_t, std::size_t>> span;
  const std::vector<Triangle> all = triangles();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].colours[0] != packed_colour(colour)) continue;
    // Positions count triangles, not indices: matches at 2, 3 and 5 give {2, 5}, a lone match at 4
    // gives {4, 4}.
    span = span ? std::pair{span->first, i} : std::pair{i, i};
  }
  return span;
}

}  // namespace tavimor::node::testing
