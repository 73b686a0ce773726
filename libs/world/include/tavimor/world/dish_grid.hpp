#pragma once
// A uniform grid of buckets over the dish, so that searches within a radius
// visit only the items near the origin instead of all of them. Items are
// numbered 0..n-1 by the caller (an index into its own list) and filed once,
// bucket by bucket in one contiguous array, so a row of buckets is one run of
// coordinates. An item may move afterwards: it stays in the bucket it was
// filed in, and searches widen by the farthest any item has moved, which
// keeps them exact. Items outside the dish, and items placed only after
// filing, sit in one extra run that every search visits.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/dish_scans.hpp"
#include "tavimor/world/geometry.hpp"

namespace tavimor::world::cell_stage {

class DishGrid {
 public:
  static constexpr std::int32_t CELL = 128;
  static constexpr std::int32_t SIDE = DISH_SIZE / CELL + 1;
  // What the searches give when nothing is found: a plain index, not an
  // optional, because they run in the tick's innermost loops, where a flag
  // stored beside the value and read back with it stalls the load.
  static constexpr std::size_t NO_ITEM = dish_scans::NO_ITEM;
  // Up to this many items a scan of all of them costs less than the rings.
  static constexpr std::size_t SCAN_ALL_UP_TO = 256;

  DishGrid() : start_(BUCKETS + 1, 0) {}

  // position_of(i) gives item i's position: a Vec2i when every item is
  // placed, else an optional, with nothing for an item not placed.
  template <typename PositionOf>
  DishGrid(std::size_t item_count, PositionOf&& position_of)
      : start_(BUCKETS + 1, 0), slot_of_(item_count, NONE) {
    // Each position is asked for once: an optional goes through memory, and
    // reading it back costs more than the rest (hence plain positions where
    // all are placed).
    std::vector<std::uint32_t> bucket(item_count, NONE);
    std::vector<Vec2i> placed_at(item_count);
    for (std::size_t i = 0; i < item_count; ++i) {
      const auto at = position_of(i);
      if constexpr (std::is_same_v<std::remove_const_t<decltype(at)>, Vec2i>) {
        placed_at[i] = at;
      } else {
        if (!at) continue;
        placed_at[i] = *at;
      }
      bucket[i] = bucket_of(placed_at[i]);
      ++start_[bucket[i] + 1];
    }
    for (std::int32_t by = 0; by < SIDE; ++by) {
      for (std::int32_t bx = 0; bx < SIDE; ++bx) {
        const auto filled = static_cast<std::uint32_t>(start_[grid_bucket(bx, by) + 1] != 0);
        filled_in_row_[static_cast<std::size_t>(by)] |= filled << bx;
        filled_in_column_[static_cast<std::size_t>(bx)] |= filled << by;
      }
    }
    for (std::size_t b = 0; b < BUCKETS; ++b) start_[b + 1] += start_[b];
    const std::uint32_t filed = start_[BUCKETS];
    xs_.resize(filed);
    ys_.resize(filed);
    filed_x_.resize(filed);
    filed_y_.resize(filed);
    items_.resize(filed);
    all_on_dish_ = start_[BUCKETS] == start_[OUTSIDE];
    std::vector<std::uint32_t> next = start_;
    for (std::size_t i = 0; i < item_count; ++i) {
      if (bucket[i] == NONE) continue;
      const std::uint32_t slot = next[bucket[i]]++;
      const Vec2i at = placed_at[i];
      xs_[slot] = filed_x_[slot] = at.x;
      ys_[slot] = filed_y_[slot] = at.y;
      items_[slot] = static_cast<std::uint32_t>(i);
      slot_of_[i] = slot;
    }
  }

  // Moves a filed item, or places one that was not, at a new position.
  void move(std::size_t item, Vec2i to) {
    all_on_dish_ = all_on_dish_ && bucket_of(to) != OUTSIDE;
    std::uint32_t slot = slot_of_[item];
    if (slot == NONE) {
      slot = static_cast<std::uint32_t>(items_.size());
      slot_of_[item] = slot;
      items_.push_back(static_cast<std::uint32_t>(item));
      xs_.push_back(to.x);
      ys_.push_back(to.y);
      filed_x_.push_back(to.x);
      filed_y_.push_back(to.y);
      return;
    }
    xs_[slot] = to.x;
    ys_[slot] = to.y;
    if (slot >= start_[OUTSIDE]) return;  // the outside run is visited whole
    const std::int64_t dx = static_cast<std::int64_t>(to.x) - filed_x_[slot];
    const std::int64_t dy = static_cast<std::int64_t>(to.y) - filed_y_[slot];
    slack_ = std::max({slack_, dx < 0 ? -dx : dx, dy < 0 ? -dy : dy});
  }

  // Where an item is now, or nothing for an item not placed.
  [[nodiscard]] std::optional<Vec2i> position(std::size_t item) const {
    const std::uint32_t slot = slot_of_[item];
    if (slot == NONE) return std::nullopt;
    return Vec2i{xs_[slot], ys_[slot]};
  }

  // Calls visit(xs, ys, count) for runs of current positions that hold
  // every item that may lie within the radius (a superset: the caller
  // measures the distance). The rows the radius reaches are one run, whole
  // rows in between: a single long loop costs less than one per row.
  template <typename VisitRun>
  void for_each_run_near(Vec2i origin, std::int64_t radius, VisitRun&& visit) const {
    for_each_slot_run_near(origin, radius, [&](std::uint32_t from, std::uint32_t to) {
      visit(&xs_[from], &ys_[from], std::size_t{to - from});
    });
  }

  // Whether every item stands on the dish now, so that coordinate
  // differences between items and a point of the dish fit in 12 bits.
  [[nodiscard]] bool all_on_dish() const { return all_on_dish_; }

  // The eligible item nearest to the origin within the radius (>= 0), the
  // lowest item number among equally near ones (the answer of a scan of all
  // items in order), or NO_ITEM. A few items on the dish take one pass over
  // all of them; otherwise searches rings of buckets outwards, within the
  // square that the radius reaches, and stops once no farther ring can hold
  // anything as near as the best found.
  template <typename Eligible>
  [[nodiscard]] std::size_t nearest(Vec2i origin, std::int64_t radius, Eligible&& eligible) const {
    const std::int64_t max_squared_distance = square(radius);
    // Until an item is found, the radius is the bar.
    std::size_t best = NO_ITEM;
    std::int64_t best_distance = max_squared_distance;
    const auto consider = [&](std::size_t item, Vec2i at) {
      const std::int64_t d = squared_distance(origin, at);
      if (d > best_distance || (d == best_distance && item > best)) return;
      if (!eligible(item)) return;
      best = item;
      best_distance = d;
    };
    if (items_.size() <= SCAN_ALL_UP_TO && dish_scans::scans_apply(origin, all_on_dish_) &&
        dish_scans::keys_fit(dish_scans::key_radius(max_squared_distance), item_bits())) {
      const std::size_t item = nearest_by_scan(origin, max_squared_distance);
      if (item == NO_ITEM || eligible(item)) return item;
    }
    visit_slots(start_[OUTSIDE], static_cast<std::uint32_t>(items_.size()), consider);
    const std::int64_t reach = radius + slack_;
    const Box box{axis_bucket(origin.x - reach), axis_bucket(origin.x + reach),
                  axis_bucket(origin.y - reach), axis_bucket(origin.y + reach)};
    const std::int32_t cx = axis_bucket(origin.x);
    const std::int32_t cy = axis_bucket(origin.y);
    const std::int32_t last_ring = std::max({cx - box.x0, box.x1 - cx, cy - box.y0, box.y1 - cy});
    for (std::int32_t ring = 0; ring <= last_ring; ++ring) {
      // Every item filed in this ring is at least this far along one axis.
      const std::int64_t gap =
          std::max<std::int64_t>(0, static_cast<std::int64_t>(ring - 1) * CELL + 1 - slack_);
      if (ring > 0 && gap * gap > best_distance) break;
      visit_ring(cx, cy, ring, box, consider);
    }
    return best;
  }

  // The slot in which a placed item is kept, below slot_count(): arrays by
  // slot are read beside the positions, where a value looked up by item
  // number would be gathered lane by lane.
  [[nodiscard]] std::size_t slot(std::size_t item) const { return slot_of_[item]; }
  [[nodiscard]] std::size_t slot_count() const { return items_.size(); }

  // nearest() for the items whose group (groups: one per slot) is `group`.
  // On the dish, a few items, or near radii among many, take one vectorised
  // pass: over every item, or over the rows the radius reaches.
  [[nodiscard]] std::size_t nearest_in_group(Vec2i origin, std::int64_t radius,
                                             const std::uint32_t* groups,
                                             std::uint32_t group) const {
    const std::uint32_t bits = item_bits();
    const std::uint32_t squared_radius = dish_scans::key_radius(square(radius));
    const bool few = items_.size() <= SCAN_ALL_UP_TO;
    if (dish_scans::scans_apply(origin, all_on_dish_) &&
        dish_scans::keys_fit(squared_radius, bits) &&
        (few || squared_radius < NEAR_SQUARED_RADIUS)) {
      std::uint32_t least = dish_scans::NO_KEY;
      const auto scan = [&](std::uint32_t from, std::uint32_t to) {
        least = std::min(least, dish_scans::least_distance_key_in_group(
                                    origin, squared_radius, bits, &xs_[from], &ys_[from],
                                    &items_[from], &groups[from], to - from, group));
      };
      // The rows a near radius reaches hold fewer items than the whole list,
      // however few those are.
      if (squared_radius < NEAR_SQUARED_RADIUS) {
        for_each_slot_run_near(origin, radius, scan);
      } else if (!items_.empty()) {
        scan(0, static_cast<std::uint32_t>(items_.size()));
      }
      return dish_scans::item_of(least, bits);
    }
    return nearest(origin, radius,
                   [&](std::size_t item) { return groups[slot_of_[item]] == group; });
  }

 private:
  static constexpr std::uint32_t NONE = 0xFFFFFFFFu;
  static constexpr std::uint32_t OUTSIDE = SIDE * SIDE;
  static constexpr std::uint32_t BUCKETS = OUTSIDE + 1;
  // Radii whose rows of buckets hold few enough items for one pass.
  static constexpr std::int64_t NEAR_SQUARED_RADIUS = square(CELL + CELL / 2);

  static std::int32_t axis_bucket(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, DISH_SIZE) / CELL);
  }
  static std::uint32_t grid_bucket(std::int32_t bx, std::int32_t by) {
    return static_cast<std::uint32_t>(by * SIDE + bx);
  }
  static std::uint32_t bucket_of(Vec2i at) {
    if (!on_dish(at)) return OUTSIDE;
    return grid_bucket(at.x / CELL, at.y / CELL);
  }

  // The nearest item within the radius, eligible or not, from a scan of
  // every item, for a few items and an origin on the dish; or NO_ITEM.
  [[nodiscard]] std::size_t nearest_by_scan(Vec2i origin, std::int64_t max_squared_distance) const {
    const std::uint32_t bits = item_bits();
    return dish_scans::item_of(
        dish_scans::least_distance_key(origin, dish_scans::key_radius(max_squared_distance), bits,
                                       xs_.data(), ys_.data(), items_.data(), items_.size()),
        bits);
  }

  [[nodiscard]] std::uint32_t item_bits() const { return dish_scans::item_bits(slot_of_.size()); }

  // Calls visit(from, to) for the runs of slots for_each_run_near visits.
  template <typename VisitSlots>
  void for_each_slot_run_near(Vec2i origin, std::int64_t radius, VisitSlots&& visit) const {
    const std::int64_t reach = radius + slack_;
    const std::int32_t x0 = axis_bucket(static_cast<std::int64_t>(origin.x) - reach);
    const std::int32_t x1 = axis_bucket(static_cast<std::int64_t>(origin.x) + reach);
    const std::int32_t y0 = axis_bucket(static_cast<std::int64_t>(origin.y) - reach);
    const std::int32_t y1 = axis_bucket(static_cast<std::int64_t>(origin.y) + reach);
    const auto visit_run = [&](std::uint32_t from, std::uint32_t to) {
      if (from < to) visit(from, to);
    };
    std::uint32_t from = start_[grid_bucket(x0, y0)];
    std::uint32_t to = start_[grid_bucket(x1, y1) + 1];
    // Whole vectors where the filed items allow: the scans then take no
    // single steps for a remainder, and the items added, each still visited
    // once, only widen the superset.
    if (from < to) {
      const std::uint32_t short_by =
          (dish_scans::LANES - (to - from) % dish_scans::LANES) % dish_scans::LANES;
      const std::uint32_t after = std::min(short_by, start_[OUTSIDE] - to);
      to += after;
      from -= std::min(short_by - after, from);
    }
    visit_run(from, to);
    visit_run(start_[OUTSIDE], static_cast<std::uint32_t>(items_.size()));
  }

  template <typename Visit>
  void visit_slots(std::uint32_t from, std::uint32_t to, Visit& visit) const {
    for (std::uint32_t slot = from; slot < to; ++slot)
      visit(items_[slot], Vec2i{xs_[slot], ys_[slot]});
  }

  struct Box {  // bucket columns x0..x1 and rows y0..y1, all in the grid
    std::int32_t x0, x1, y0, y1;
  };

  // Bits first..last (first <= last + 1 < 33) of a row's or column's mask.
  static std::uint32_t span(std::int32_t first, std::int32_t last) {
    if (first > last) return 0;
    const std::uint32_t up_to_last = last >= 31 ? ~0u : (2u << last) - 1;
    return up_to_last & ~((1u << first) - 1);
  }

  // The buckets at Chebyshev distance `ring` from (cx, cy) that lie in the
  // box, skipping empty ones by the masks of filled buckets.
  template <typename Visit>
  void visit_ring(std::int32_t cx, std::int32_t cy, std::int32_t ring, const Box& box,
                  Visit& visit) const {
    const std::int32_t x0 = cx - ring;
    const std::int32_t x1 = cx + ring;
    const std::uint32_t row_columns = span(std::max(x0, box.x0), std::min(x1, box.x1));
    const auto visit_row = [&](std::int32_t by) {
      if (by < box.y0 || by > box.y1) return;
      const std::uint32_t filled = filled_in_row_[static_cast<std::size_t>(by)] & row_columns;
      if (filled == 0) return;
      const auto first = static_cast<std::int32_t>(std::countr_zero(filled));
      const auto last = static_cast<std::int32_t>(31 - std::countl_zero(filled));
      visit_slots(start_[grid_bucket(first, by)], start_[grid_bucket(last, by) + 1], visit);
    };
    const std::uint32_t side_rows =
        span(std::max(cy - ring + 1, box.y0), std::min(cy + ring - 1, box.y1));
    const auto visit_column = [&](std::int32_t bx) {
      if (bx < box.x0 || bx > box.x1) return;
      for (std::uint32_t rows = filled_in_column_[static_cast<std::size_t>(bx)] & side_rows;
           rows != 0; rows &= rows - 1) {
        const std::uint32_t b = grid_bucket(bx, static_cast<std::int32_t>(std::countr_zero(rows)));
        visit_slots(start_[b], start_[b + 1], visit);
      }
    };
    visit_row(cy - ring);
    if (ring == 0) return;
    visit_row(cy + ring);
    visit_column(x0);
    visit_column(x1);
  }

  static_assert(SIDE <= 32, "a row's or column's buckets fit one mask");
  // One bit per bucket that items were filed in, by row and by column.
  std::array<std::uint32_t, SIDE> filled_in_row_{};
  std::array<std::uint32_t, SIDE> filled_in_column_{};
  std::vector<std::uint32_t> start_;    // first slot of each bucket; OUTSIDE runs to the end
  std::vector<std::uint32_t> slot_of_;  // per item; NONE when not placed
  std::vector<std::int32_t> xs_;        // per slot: where the item is now
  std::vector<std::int32_t> ys_;
  std::vector<std::int32_t> filed_x_;  // per slot: where it was filed
  std::vector<std::int32_t> filed_y_;
  std::vector<std::uint32_t> items_;
  std::int64_t slack_ = 0;
  bool all_on_dish_ = true;
};

}  // namespace tavimor::world::cell_stage
