/*
 * Paints the layers of the scene onto a canvas: background tint, drifting particles, resources,
 * shelters and fading death markers. World positions pass through the view transform first, while
 * sizes are given in screen units and so do not grow with zoom. Particles are computed anew from
 * the clock on each call and keep no state; death markers live in the caller's vector, which
 * drawing also prunes.
 */
#include "tavimor/node/scene_painter.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "rings.hpp"

namespace tavimor::node {
namespace {

constexpr Colour DAY_TINT{0.12f, 0.27f, 0.25f, 0.18f};
constexpr Colour NIGHT_TINT{0.01f, 0.02f, 0.04f, 0.35f};
// The alpha of 0 is never drawn, as the painter sets its own through with_alpha.
constexpr Colour PARTICLE{0.7f, 0.95f, 0.9f, 0.0f};
constexpr Colour SHELTER{0.6f, 0.9f, 1.0f, 0.4f};
constexpr Colour DEATH_MARKER{0.91f, 0.4f, 0.48f, 0.0f};
constexpr std::uint32_t PARTICLE_COUNT = 40;

// By resource kind, in the order of ResourceType.
constexpr std::array<Colour, 6> RESOURCE_COLOURS = {{
    {1.0f, 0.95f, 0.69f, 1.0f},
    {1.0f, 0.85f, 0.54f, 1.0f},
    {0.84f, 0.91f, 0.42f, 1.0f},
    {0.88f, 0.54f, 0.35f, 1.0f},
    {0.62f, 0.78f, 1.0f, 1.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},
}};

Vec2f screen_of(const ViewTransform& view, std::int32_t x, std::int32_t y) {
  return view.to_screen({static_cast<float>(x), static_cast<float>(y)});
}

// A marker stamped later than now has age 0; the plain unsigned subtraction would wrap to a huge
// age and get it pruned.
std::uint64_t age_of(const DeathMarker& marker, std::uint64_t now_msec) {
  return now_msec > marker.time_msec ? now_msec - marker.time_msec : 0;
}

// Maps a seed into [0, 1) in steps of a thousandth: 2345 gives 0.345.
float unit_fraction(std::uint32_t value) { return static_cast<float>(value % 1000U) / 1000.0f; }

}  // namespace

void draw_background(Canvas& canvas, Vec2f viewport, bool daytime) {
  canvas.draw_rect({0.0f, 0.0f}, viewport, daytime ? DAY_TINT : NIGHT_TINT);
}

// Each particle rises from below the bottom edge to above the top and wraps;
// its seed fixes speed, starting height, column, size and opacity.
void draw_ambient_particles(Canvas& canvas, Vec2f viewport, std::uint64_t clock_msec) {
  const float t = static_cast<float>(clock_msec) / 1000.0f;
  // The extra 40 gives a margin of 20 beyond both the top and bottom edges, so particles wrap out
  // of sight.
  const float span = viewport.y + 40.0f;
  // The seed starts at 0 and wraps modulo 2^32 as it grows, so particle i gets the same seed on
  // every call.
  std::uint32_t seed = 0;
  for (std::uint32_t i = 0; i < PARTICLE_COUNT; ++i, seed += 0x9E3779B1U) {
    // Speeds run from 6 to 15 units per second.
    const auto speed = static_cast<float>((seed >> 10) % 10U + 6U);
    float rise = std::fmod(speed * t + unit_fraction(seed >> 5) * span, span);
    if (rise < 0.0f) rise += span;
    const float y = (viewport.y + 20.0f) - rise;
    const float x =
        8.0f * std::sin(static_cast<float>(i) + 0.6f * t) + unit_fraction(seed) * viewport.x;
    // Radii are 1.2, 2.0 or 2.8, and opacity runs from 0.05 to 0.095.
    const float radius = static_cast<float>(seed % 3U) * 0.8f + 1.2f;
    const float alpha = static_cast<float>(seed % 4U) * 0.015f + 0.05f;
    canvas.draw_circle({x, y}, radius, PARTICLE.with_alpha(alpha));
  }
}

void draw_resource_points(Canvas& canvas, const ViewTransform& view,
                          std::span<const ResourcePoint> points) {
  for (const ResourcePoint& point : points) {
    if (point.amount <= 0) continue;
    // Size grows up to an amount of 100 and then stays put: 50 gives 4.75, 100 or more gives 6.
    const float size = std::min(static_cast<float>(point.amount) / 100.0f, 1.0f) * 2.5f + 3.5f;
    const Vec2f centre = screen_of(view, point.x, point.y);
    const Colour colour =
        RESOURCE_COLOURS[static_cast<std::size_t>(point.kind) % RESOURCE_COLOURS.size()];
    // The wide, faint halo is drawn first so that the solid core lies on top of it.
    canvas.draw_circle(centre, size * 2.2f, colour.with_alpha(0.18f));
    canvas.draw_circle(centre, size, colour.with_alpha(0.95f));
  }
}

void draw_shelters(Canvas& canvas, const ViewTransform& view, std::span<const Vec2i> shelters) {
  for (const Vec2i& shelter : shelters) {
    draw_ring(canvas, screen_of(view, shelter.x, shelter.y), 6.0f, 16, SHELTER);
  }
}

void prune_death_markers(std::vector<DeathMarker>& markers, std::uint64_t now_msec) {
  std::erase_if(markers, [&](const DeathMarker& marker) {
    // A marker goes as soon as its age equals the limit, which keeps the fraction used for drawing
    // below 1.
    return age_of(marker, now_msec) >= DEATH_MARKER_MSEC;
  });
}

void draw_death_markers(Canvas& canvas, const ViewTransform& view,
                        std::vector<DeathMarker>& markers, std::uint64_t now_msec) {
  // Pruning must come first with the same clock value, or the alpha below could turn negative.
  prune_death_markers(markers, now_msec);
  for (const DeathMarker& marker : markers) {
    const float v =
        static_cast<float>(age_of(marker, now_msec)) / static_cast<float>(DEATH_MARKER_MSEC);
    // Halfway through its life the ring has radius 17 and alpha 0.25.
    draw_ring(canvas, screen_of(view, marker.x, marker.y), 6.0f + 22.0f * v, 24,
              DEATH_MARKER.with_alpha(0.5f * (1.0f - v)));
  }
}

}  // namespace tavimor::node
