#include "tavimor/node/frame_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tavimor::node {
namespace {

// The engine cuts every filled circle into this many rim points.
constexpr std::size_t CIRCLE_POINTS = 64;
// Above this width a line is a quad; at or below it, the engine's thin line.
constexpr float WIDE_LINE_ABOVE = THIN_LINE_LIMIT;
// A miter never reaches farther than this many half-widths from its point.
constexpr float MITER_LIMIT = 3.0f;
constexpr float NEARLY_ZERO = 1e-5f;
// A frame asks for this much more room than the last one held, in parts.
constexpr std::size_t FRAME_SLACK = 8;
constexpr std::size_t FIRST_ROOM = 1024;

Vec2f operator+(Vec2f a, Vec2f b) { return {a.x + b.x, a.y + b.y}; }
Vec2f operator-(Vec2f a, Vec2f b) { return {a.x - b.x, a.y - b.y}; }
Vec2f operator*(Vec2f v, float k) { return {v.x * k, v.y * k}; }
float cross(Vec2f a, Vec2f b) { return a.x * b.y - a.y * b.x; }
float dot(Vec2f a, Vec2f b) { return a.x * b.x + a.y * b.y; }
// A quarter turn, the side of a segment its width is laid out to.
Vec2f across(Vec2f v) { return {v.y, -v.x}; }

Vec2f normalized(Vec2f v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  return length == 0.0f ? Vec2f{} : Vec2f{v.x / length, v.y / length};
}

bool is_nearly_zero(Vec2f v) { return std::abs(v.x) < NEARLY_ZERO && std::abs(v.y) < NEARLY_ZERO; }

// Direction of the segment that starts at point i; the last point and a
// point repeated in place keep the direction before them.
Vec2f segment_direction(std::span<const Vec2f> points, std::size_t i, Vec2f before) {
  if (i + 1 == points.size()) return before;
  const Vec2f direction = normalized(points[i + 1] - points[i]);
  return is_nearly_zero(direction) ? before : direction;
}

// Where the two edges of a wide polyline pass an inner point: along the
// bisector of the turn, stretched so each edge keeps its half-width from its
// own segment, but never beyond the miter limit.
Vec2f miter_offset(Vec2f direction, Vec2f before) {
  Vec2f bisector = normalized(before - direction);
  const float sine = std::sin(std::atan2(cross(bisector, before), dot(bisector, before)));
  float length = 1.0f;
  if (std::abs(sine) > NEARLY_ZERO && !is_nearly_zero(direction - before)) {
    length = std::clamp(1.0f / sine, -MITER_LIMIT, MITER_LIMIT);
  } else {
    bisector = across(direction);
  }
  if (is_nearly_zero(bisector)) bisector = across(direction);
  return bisector * length;
}

// The rim of the unit circle at the engine's angles, worked out once: every
// circle is this table scaled and moved, the same floats as computing each
// rim point afresh.
const std::array<Vec2f, CIRCLE_POINTS>& unit_circle() {
  static const std::array<Vec2f, CIRCLE_POINTS> rim = [] {
    std::array<Vec2f, CIRCLE_POINTS> points{};
    const auto step = static_cast<float>(2.0 * std::numbers::pi / CIRCLE_POINTS);
    for (std::size_t i = 0; i < CIRCLE_POINTS; ++i) {
      const float angle = static_cast<float>(i) * step;
      points[i] = {std::cos(angle), std::sin(angle)};
    }
    return points;
  }();
  return rim;
}

// The fan's corners, counted from the rim's first point.
constexpr std::array<std::int32_t, 3 * (CIRCLE_POINTS - 2)> CIRCLE_FAN = [] {
  std::array<std::int32_t, 3 * (CIRCLE_POINTS - 2)> fan{};
  for (std::size_t i = 0; i + 2 < CIRCLE_POINTS; ++i) {
    fan[3 * i] = 0;
    fan[3 * i + 1] = static_cast<std::int32_t>(i + 1);
    fan[3 * i + 2] = static_cast<std::int32_t>(i + 2);
  }
  return fan;
}();

bool inside_triangle(Vec2f p, Vec2f a, Vec2f b, Vec2f c, float turn) {
  return cross(b - a, p - a) * turn >= 0.0f && cross(c - b, p - b) * turn >= 0.0f &&
         cross(a - c, p - c) * turn >= 0.0f;
}

}  // namespace

FrameArrays VectorFrameStorage::resize(std::size_t vertices, std::size_t indices) {
  points_.resize(vertices);
  colours_.resize(vertices);
  indices_.resize(indices);
  return {points_.data(), colours_.data(), indices_.data()};
}

// The arrays are asked for again each frame: the engine may still hold the
// last frame's, and asking gives this frame arrays of its own.
void FrameGeometry::clear() {
  vertex_count_ = 0;
  index_count_ = 0;
  vertex_room_ += vertex_room_ / FRAME_SLACK;
  index_room_ += index_room_ / FRAME_SLACK;
  arrays_ = storage_->resize(vertex_room_, index_room_);
}

void FrameGeometry::finish() {
  vertex_room_ = vertex_count_;
  index_room_ = index_count_;
  arrays_ = storage_->resize(vertex_room_, index_room_);
}

void FrameGeometry::grow(std::size_t vertices, std::size_t indices) {
  vertex_room_ = std::max({vertices, 2 * vertex_room_, FIRST_ROOM});
  index_room_ = std::max({indices, 2 * index_room_, FIRST_ROOM});
  arrays_ = storage_->resize(vertex_room_, index_room_);
}

FrameGeometry::Room FrameGeometry::take(std::size_t vertices, Colour colour, std::size_t indices) {
  if (vertex_count_ + vertices > vertex_room_ || index_count_ + indices > index_room_) {
    grow(vertex_count_ + vertices, index_count_ + indices);
  }
  const Room room{arrays_.points + vertex_count_, arrays_.colours + vertex_count_,
                  arrays_.indices + index_count_, static_cast<std::int32_t>(vertex_count_)};
  std::fill_n(room.colours, vertices, packed_colour(colour));
  vertex_count_ += vertices;
  index_count_ += indices;
  return room;
}

void FrameGeometry::add_quad(Vec2f a, Vec2f b, Vec2f c, Vec2f d, Colour colour) {
  const Room room = take(4, colour, 6);
  room.points[0] = a;
  room.points[1] = b;
  room.points[2] = c;
  room.points[3] = d;
  const std::int32_t at = room.first;
  room.indices[0] = at;
  room.indices[1] = at + 1;
  room.indices[2] = at + 2;
  room.indices[3] = at;
  room.indices[4] = at + 2;
  room.indices[5] = at + 3;
}

void FrameGeometry::draw_rect(Vec2f position, Vec2f size, Colour colour) {
  add_quad(position, {position.x + size.x, position.y}, position + size,
           {position.x, position.y + size.y}, colour);
}

// The scene draws its rings with a handful of point counts, all over the same
// angles: each set of unit directions is worked out once and kept.
const std::vector<Vec2f>& FrameGeometry::arc_directions(float start_angle, float end_angle,
                                                        std::int32_t point_count) {
  for (const ArcDirections& known : arc_directions_) {
    if (known.start_angle == start_angle && known.end_angle == end_angle &&
        known.point_count == point_count) {
      return known.directions;
    }
  }
  constexpr auto full_turn = static_cast<float>(2.0 * std::numbers::pi);
  const float sweep = std::clamp(end_angle - start_angle, -full_turn, full_turn);
  ArcDirections& made =
      arc_directions_.emplace_back(ArcDirections{start_angle, end_angle, point_count, {}});
  for (std::int32_t i = 0; i < point_count; ++i) {
    const float angle =
        (static_cast<float>(i) / (static_cast<float>(point_count) - 1.0f)) * sweep + start_angle;
    made.directions.push_back({std::cos(angle), std::sin(angle)});
  }
  return made.directions;
}

// A fan over the rim from its first point, as the engine fills a circle.
void FrameGeometry::draw_circle(Vec2f centre, float radius, Colour colour) {
  const Room room = take(CIRCLE_POINTS, colour, CIRCLE_FAN.size());
  Vec2f* rim = room.points;
  for (const Vec2f unit : unit_circle())
    *rim++ = {unit.x * radius + centre.x, unit.y * radius + centre.y};
  std::int32_t* fan = room.indices;
  for (const std::int32_t corner : CIRCLE_FAN) *fan++ = room.first + corner;
}

// Points spread evenly from the start angle to the end one, both included.
void FrameGeometry::draw_arc(Vec2f centre, float radius, float start_angle, float end_angle,
                             std::int32_t point_count, Colour colour, float width) {
  const std::vector<Vec2f>& directions = arc_directions(start_angle, end_angle, point_count);
  arc_points_.resize(directions.size());
  for (std::size_t i = 0; i < directions.size(); ++i) {
    arc_points_[i] = centre + Vec2f{radius * directions[i].x, radius * directions[i].y};
  }
  draw_polyline(arc_points_, colour, width);
}

void FrameGeometry::draw_line(Vec2f from, Vec2f to, Colour colour, float width) {
  if (!(width > WIDE_LINE_ABOVE)) {
    add_thin_polyline(std::array{from, to}, colour);
    return;
  }
  const Vec2f half = normalized(across(from - to)) * (width * 0.5f);
  add_quad(from + half, from - half, to - half, to + half, colour);
}

void FrameGeometry::draw_polyline(std::span<const Vec2f> points, Colour colour, float width) {
  if (points.size() < 2) return;
  if (width > WIDE_LINE_ABOVE) {
    add_wide_polyline(points, colour, width);
    return;
  }
  add_thin_polyline(points, colour);
}

// The engine's thin line lights one pixel per step along its longer axis. A
// parallelogram one pixel tall (or wide) around each segment, sheared along
// that axis, covers the same pixel centres. A segment laid out like the one
// before it starts on that one's end corners.
void FrameGeometry::add_thin_polyline(std::span<const Vec2f> points, Colour colour) {
  const std::size_t segments = points.size() - 1;
  const auto along_x = [&](std::size_t i) {
    const Vec2f d = points[i + 1] - points[i];
    return std::abs(d.x) >= std::abs(d.y);
  };
  // Room for the whole polyline at once: four corners where a segment turns
  // to the other axis, two where it goes on along the same.
  std::size_t vertices = 4;
  bool last_along_x = along_x(0);
  for (std::size_t i = 1; i < segments; ++i) {
    const bool now_along_x = along_x(i);
    vertices += now_along_x == last_along_x ? std::size_t{2} : std::size_t{4};
    last_along_x = now_along_x;
  }
  const Room room = take(vertices, colour, 6 * segments);
  Vec2f* corner = room.points;
  std::int32_t* index = room.indices;
  std::int32_t from_low = room.first;
  for (std::size_t i = 0; i < segments; ++i) {
    const bool now_along_x = along_x(i);
    const Vec2f half = now_along_x ? Vec2f{0.0f, 0.5f} : Vec2f{0.5f, 0.0f};
    if (i == 0 || now_along_x != last_along_x) {
      *corner++ = points[i] - half;
      *corner++ = points[i] + half;
      from_low = room.first + static_cast<std::int32_t>(corner - room.points) - 2;
    }
    *corner++ = points[i + 1] - half;
    *corner++ = points[i + 1] + half;
    const std::int32_t to_low = from_low + 2;
    for (const std::int32_t at : {from_low, to_low, to_low + 1, from_low, to_low + 1, from_low + 1})
      *index++ = at;
    from_low = to_low;
    last_along_x = now_along_x;
  }
}

// One strip along the points, its edges half the width to each side.
void FrameGeometry::add_wide_polyline(std::span<const Vec2f> points, Colour colour, float width) {
  const std::size_t count = points.size();
  const bool loop = is_nearly_zero(points.front() - points.back());
  // The first and the last segment of non-zero length give the ends their sides.
  Vec2f first_direction;
  for (std::size_t i = 1; i < count && is_nearly_zero(first_direction); ++i) {
    first_direction = normalized(points[i] - points[i - 1]);
  }
  Vec2f last_direction;
  for (std::size_t i = count - 1; i >= 1 && is_nearly_zero(last_direction); --i) {
    last_direction = normalized(points[i] - points[i - 1]);
  }
  const Room room = take(2 * count, colour, 6 * (count - 1));
  Vec2f* edges = room.points;
  Vec2f before;
  for (std::size_t i = 0; i < count; ++i) {
    const bool is_first = i == 0;
    const bool is_last = i + 1 == count;
    const Vec2f direction = segment_direction(points, i, before);
    if (is_first && loop) before = last_direction;
    if (is_last && loop) before = first_direction;
    Vec2f offset;
    if (is_first && !loop) {
      offset = across(first_direction);
    } else if (is_last && !loop) {
      offset = across(last_direction);
    } else {
      offset = miter_offset(direction, before);
    }
    const Vec2f edge = offset * (width * 0.5f);
    *edges++ = points[i] + edge;
    *edges++ = points[i] - edge;
    before = direction;
  }
  std::int32_t* index = room.indices;
  for (std::int32_t i = 0; i + 1 < static_cast<std::int32_t>(count); ++i) {
    const std::int32_t at = room.first + 2 * i;
    for (const std::int32_t corner : {at, at + 1, at + 2, at + 1, at + 3, at + 2})
      *index++ = corner;
  }
}

// Ear clipping: any simple polygon, convex or not, covers the same pixels
// whichever way it is cut. Every way cuts n corners into n - 2 triangles.
void FrameGeometry::draw_colored_polygon(std::span<const Vec2f> points, Colour colour) {
  if (points.size() < 3) return;
  const std::size_t n = points.size();
  const Room room = take(n, colour, 3 * (n - 2));
  std::copy(points.begin(), points.end(), room.points);
  std::int32_t* index = room.indices;
  const auto add_triangle = [&](std::size_t a, std::size_t b, std::size_t c) {
    for (const std::size_t corner : {a, b, c})
      *index++ = room.first + static_cast<std::int32_t>(corner);
  };
  // The corner after i, around the outline.
  const auto next = [](std::size_t i, std::size_t count) { return i + 1 == count ? 0 : i + 1; };
  float area = 0.0f;
  for (std::size_t i = 0; i < n; ++i) area += cross(points[i], points[next(i, n)]);
  const float turn = area < 0.0f ? -1.0f : 1.0f;
  bool convex = true;
  for (std::size_t i = 0; i < n && convex; ++i) {
    const std::size_t b = next(i, n);
    convex = cross(points[b] - points[i], points[next(b, n)] - points[b]) * turn >= 0.0f;
  }
  // A convex outline is every ear at once: a fan from its first corner.
  if (convex) {
    for (std::size_t i = 1; i + 1 < n; ++i) add_triangle(0, i, i + 1);
    return;
  }
  polygon_corners_.clear();
  for (std::size_t i = 0; i < n; ++i) polygon_corners_.push_back(i);
  while (polygon_corners_.size() > 3) {
    const std::size_t left = polygon_corners_.size();
    bool clipped = false;
    for (std::size_t i = 0; i < left && !clipped; ++i) {
      const std::size_t a = polygon_corners_[i == 0 ? left - 1 : i - 1];
      const std::size_t b = polygon_corners_[i];
      const std::size_t c = polygon_corners_[next(i, left)];
      if (cross(points[b] - points[a], points[c] - points[b]) * turn <= 0.0f) continue;
      const bool holds_another =
          std::any_of(polygon_corners_.begin(), polygon_corners_.end(), [&](std::size_t other) {
            return other != a && other != b && other != c &&
                   inside_triangle(points[other], points[a], points[b], points[c], turn);
          });
      if (holds_another) continue;
      add_triangle(a, b, c);
      polygon_corners_.erase(polygon_corners_.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
    }
    // Only a degenerate outline has no ear left; fan out what remains.
    if (!clipped) break;
  }
  for (std::size_t i = 1; i + 1 < polygon_corners_.size(); ++i) {
    add_triangle(polygon_corners_[0], polygon_corners_[i], polygon_corners_[i + 1]);
  }
}

}  // namespace tavimor::node
