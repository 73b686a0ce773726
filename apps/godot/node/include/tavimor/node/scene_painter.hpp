#pragma once
// Everything of a frame except the cells: the day or night tint, drifting
// ambient particles, food sources, shelters and the rings that mark where
// cells died. Sizes are screen pixels and ignore the zoom.

#include <cstdint>
#include <span>
#include <vector>

#include "tavimor/node/engine_services.hpp"
#include "tavimor/node/node_state.hpp"
#include "tavimor/node/view.hpp"

namespace tavimor::node {

using world::cell_stage::ResourcePoint;

// How long a death marker stays on screen.
inline constexpr std::uint64_t DEATH_MARKER_MSEC = 650;

void draw_background(Canvas& canvas, Vec2f viewport, bool daytime);
void draw_ambient_particles(Canvas& canvas, Vec2f viewport, std::uint64_t clock_msec);
void draw_resource_points(Canvas& canvas, const ViewTransform& view,
                          std::span<const ResourcePoint> points);
void draw_shelters(Canvas& canvas, const ViewTransform& view, std::span<const Vec2i> shelters);
// Drops the markers that have faded out, keeping the order of the rest.
void prune_death_markers(std::vector<DeathMarker>& markers, std::uint64_t now_msec);
// Drops the markers that have faded out, then draws the rest.
void draw_death_markers(Canvas& canvas, const ViewTransform& view,
                        std::vector<DeathMarker>& markers, std::uint64_t now_msec);

}  // namespace tavimor::node
