#include "recording_engine.hpp"

#include <cmath>

namespace tavimor::node::testing {

void RecordingEngine::draw_rect(Vec2f position, Vec2f size, Colour colour) {
  calls.emplace_back(RectCall{position, size, colour});
}

void RecordingEngine::draw_circle(Vec2f centre, float radius, Colour colour) {
  calls.emplace_back(CircleCall{centre, radius, colour});
}

void RecordingEngine::draw_arc(Vec2f centre, float radius, float start_angle, float end_angle,
                               std::int32_t point_count, Colour colour, float width) {
  calls.emplace_back(ArcCall{centre, radius, start_angle, end_angle, point_count, colour, width});
}

void RecordingEngine::draw_line(Vec2f from, Vec2f to, Colour colour, float width) {
  calls.emplace_back(LineCall{from, to, colour, width});
}

void RecordingEngine::draw_polyline(std::span<const Vec2f> points, Colour colour, float width) {
  calls.emplace_back(PolylineCall{{points.begin(), points.end()}, colour, width});
}

void RecordingEngine::draw_colored_polygon(std::span<const Vec2f> points, Colour colour) {
  calls.emplace_back(PolygonCall{{points.begin(), points.end()}, colour});
}

Colour RecordingEngine::from_hsv(float hue, float saturation, float value) const {
  const float h = std::fmod(hue * 6.0f, 6.0f);
  const int sector = static_cast<int>(h);
  const float f = h - static_cast<float>(sector);
  const float p = value * (1.0f - saturation);
  const float q = value * (1.0f - saturation * f);
  const float t = value * (1.0f - saturation * (1.0f - f));
  switch (sector) {
    case 0: return {value, t, p, 1.0f};
    case 1: return {q, value, p, 1.0f};
    case 2: return {p, value, t, 1.0f};
    case 3: return {p, q, value, 1.0f};
    case 4: return {t, p, value, 1.0f};
    default: return {value, p, q, 1.0f};
  }
}

}  // namespace tavimor::node::testing
