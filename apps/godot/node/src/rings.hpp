#pragma once

#include <cstdint>

#include "tavimor/node/canvas.hpp"

namespace tavimor::node {

// 2 pi as the nearest float.
inline constexpr float TAU = 6.2831855f;

// Every ring of the scene is a full thin arc.
inline void draw_ring(Canvas& canvas, Vec2f centre, float radius, std::int32_t points,
                      Colour colour) {
  canvas.draw_arc(centre, radius, 0.0f, TAU, points, colour, THIN_LINE);
}

}  // namespace tavimor::node
