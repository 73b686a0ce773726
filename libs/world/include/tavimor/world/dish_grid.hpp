#pragma once
// A uniform grid of buckets over the dish, so that searches within a radius
// visit only the items near the origin instead of all of them. Items are
// numbered 0..n-1 by the caller (an index into its own list); each bucket is
// a doubly linked list through arrays, so an item can move in constant time.
// Items outside the dish (only hand-built worlds place them there) share one
// extra bucket that every search visits, which keeps every search exact.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tavimor/world/geometry.hpp"
#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage {

class DishGrid {
 public:
  static constexpr std::int32_t CELL = 128;
  static constexpr std::int32_t SIDE = DISH_SIZE / CELL + 1;

  explicit DishGrid(std::size_t item_count)
      : head_(BUCKETS, NONE),
        next_(item_count, NONE),
        prev_(item_count, NONE),
        bucket_(item_count, NONE),
        at_(item_count) {}

  [[nodiscard]] bool holds(std::size_t item) const { return bucket_[item] != NONE; }
  [[nodiscard]] Vec2i position(std::size_t item) const { return at_[item]; }

  // Files the item at a position, moving it there if it is already filed.
  void place(std::size_t item, Vec2i at) {
    const std::uint32_t bucket = bucket_of(at);
    at_[item] = at;
    if (bucket_[item] == bucket) return;
    if (holds(item)) unlink(item);
    link(item, bucket);
  }

  // Calls visit(item) for every item that may lie within the radius (a
  // superset: the caller measures the distance).
  template <typename Visit>
  void for_each_near(Vec2i origin, std::int64_t radius, Visit&& visit) const {
    const std::int32_t x0 = axis_bucket(static_cast<std::int64_t>(origin.x) - radius);
    const std::int32_t x1 = axis_bucket(static_cast<std::int64_t>(origin.x) + radius);
    const std::int32_t y0 = axis_bucket(static_cast<std::int64_t>(origin.y) - radius);
    const std::int32_t y1 = axis_bucket(static_cast<std::int64_t>(origin.y) + radius);
    for (std::int32_t by = y0; by <= y1; ++by) {
      for (std::int32_t bx = x0; bx <= x1; ++bx) visit_bucket(grid_bucket(bx, by), visit);
    }
    visit_bucket(OUTSIDE, visit);
  }

  // The eligible item nearest to the origin within the squared radius, the
  // lowest item number among equally near ones: the answer of a scan of all
  // items in order. Searches rings of buckets outwards and stops once no
  // farther ring can hold anything as near as the best found.
  template <typename Eligible>
  [[nodiscard]] std::optional<std::size_t> nearest(Vec2i origin, std::int64_t max_squared_distance,
                                                   Eligible&& eligible) const {
    std::optional<std::size_t> best;
    std::int64_t best_distance = 0;
    const auto consider = [&](std::size_t item) {
      if (!eligible(item)) return;
      const std::int64_t d = squared_distance(origin, at_[item]);
      if (d > max_squared_distance) return;
      if (!best || d < best_distance || (d == best_distance && item < *best)) {
        best = item;
        best_distance = d;
      }
    };
    visit_bucket(OUTSIDE, consider);
    const std::int32_t cx = axis_bucket(origin.x);
    const std::int32_t cy = axis_bucket(origin.y);
    for (std::int32_t ring = 0; ring <= SIDE; ++ring) {
      // Every item of this ring is at least this far along one axis.
      const std::int64_t gap = ring == 0 ? 0 : static_cast<std::int64_t>(ring - 1) * CELL + 1;
      if (gap * gap > max_squared_distance || (best && gap * gap > best_distance)) break;
      visit_ring(cx, cy, ring, consider);
    }
    return best;
  }

 private:
  static constexpr std::uint32_t NONE = 0xFFFFFFFFu;
  static constexpr std::uint32_t OUTSIDE = SIDE * SIDE;
  static constexpr std::uint32_t BUCKETS = OUTSIDE + 1;

  static std::int32_t axis_bucket(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, DISH_SIZE) / CELL);
  }
  static std::uint32_t grid_bucket(std::int32_t bx, std::int32_t by) {
    return static_cast<std::uint32_t>(by * SIDE + bx);
  }
  static std::uint32_t bucket_of(Vec2i at) {
    if (at.x < 0 || at.x > DISH_SIZE || at.y < 0 || at.y > DISH_SIZE) return OUTSIDE;
    return grid_bucket(at.x / CELL, at.y / CELL);
  }

  template <typename Visit>
  void visit_bucket(std::uint32_t bucket, Visit& visit) const {
    for (std::uint32_t item = head_[bucket]; item != NONE; item = next_[item]) visit(item);
  }

  // The buckets at Chebyshev distance `ring` from (cx, cy) that lie in the grid.
  template <typename Visit>
  void visit_ring(std::int32_t cx, std::int32_t cy, std::int32_t ring, Visit& visit) const {
    const std::int32_t x0 = cx - ring;
    const std::int32_t x1 = cx + ring;
    const auto visit_row = [&](std::int32_t by) {
      if (by < 0 || by >= SIDE) return;
      for (std::int32_t bx = std::max(x0, 0); bx <= std::min(x1, SIDE - 1); ++bx) {
        visit_bucket(grid_bucket(bx, by), visit);
      }
    };
    visit_row(cy - ring);
    if (ring == 0) return;
    visit_row(cy + ring);
    for (std::int32_t by = std::max(cy - ring + 1, 0); by <= std::min(cy + ring - 1, SIDE - 1);
         ++by) {
      if (x0 >= 0) visit_bucket(grid_bucket(x0, by), visit);
      if (x1 < SIDE) visit_bucket(grid_bucket(x1, by), visit);
    }
  }

  void link(std::size_t item, std::uint32_t bucket) {
    const auto self = static_cast<std::uint32_t>(item);
    bucket_[item] = bucket;
    prev_[item] = NONE;
    next_[item] = head_[bucket];
    if (head_[bucket] != NONE) prev_[head_[bucket]] = self;
    head_[bucket] = self;
  }

  void unlink(std::size_t item) {
    if (prev_[item] != NONE) {
      next_[prev_[item]] = next_[item];
    } else {
      head_[bucket_[item]] = next_[item];
    }
    if (next_[item] != NONE) prev_[next_[item]] = prev_[item];
  }

  std::vector<std::uint32_t> head_;
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> prev_;
  std::vector<std::uint32_t> bucket_;
  std::vector<Vec2i> at_;
};

}  // namespace tavimor::world::cell_stage
