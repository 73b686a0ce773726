#pragma once
// Distances on the dish, compared as squares. 64-bit squares give the same
// order as 32-bit ones inside the dish and cannot overflow outside it.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage {

constexpr std::int64_t squared_distance(Vec2i a, Vec2i b) {
  const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
  const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
  return dx * dx + dy * dy;
}

constexpr std::int64_t square(std::int64_t r) { return r * r; }

// Whether a point lies on the dish, its edges included.
constexpr bool on_dish(Vec2i at) {
  return at.x >= 0 && at.x <= DISH_SIZE && at.y >= 0 && at.y <= DISH_SIZE;
}

// The index, among `count` items, of the one nearest to `origin` within the
// squared radius; earlier items win ties. position_of(i) gives the position of
// an eligible item and nothing for an ineligible one.
template <typename PositionOf>
std::optional<std::size_t> nearest_within(std::size_t count, Vec2i origin,
                                          std::int64_t max_squared_distance,
                                          PositionOf&& position_of) {
  std::optional<std::size_t> best;
  std::int64_t best_distance = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<Vec2i> position = position_of(i);
    if (!position) continue;
    const std::int64_t d = squared_distance(origin, *position);
    if (d > max_squared_distance) continue;
    if (!best || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace tavimor::world::cell_stage
