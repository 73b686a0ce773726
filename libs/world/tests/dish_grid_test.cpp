#include "tavimor/world/dish_grid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tavimor/domain/cpu.hpp"
#include "tavimor/domain/rng.hpp"
#include "tavimor/world/dish_scans.hpp"
#include "tavimor/world/geometry.hpp"

namespace {

using namespace tavimor;
using namespace tavimor::world::cell_stage;

// Items scattered over the dish and a margin around it (some off the dish),
// a few unplaced, then some moved after filing and some placed late: every
// way an item can stand in the grid. A few items kept on a coarse lattice of
// the dish instead stand at equal distances from many origins.
struct Spread {
  std::int32_t margin = 200;
  std::int32_t lattice = 1;
  bool moved = true;
};

struct Scatter {
  std::vector<std::optional<Vec2i>> at;
  DishGrid grid;
};

Scatter scatter(std::uint64_t seed, std::size_t count, Spread spread) {
  rng::Pcg32 stream = rng::split(seed, {seed, 0, 0, 0, 1});
  const auto coordinate = [&] {
    const auto steps = static_cast<std::uint32_t>((DISH_SIZE + 2 * spread.margin) / spread.lattice);
    return static_cast<std::int32_t>(stream.below(steps + 1)) * spread.lattice - spread.margin;
  };
  Scatter s;
  for (std::size_t i = 0; i < count; ++i) {
    if (stream.below(10) == 0) {
      s.at.emplace_back();
    } else {
      s.at.push_back(Vec2i{coordinate(), coordinate()});
    }
  }
  s.grid = DishGrid(count, [&](std::size_t i) { return s.at[i]; });
  for (std::size_t i = 0; spread.moved && i < count; ++i) {
    if (stream.below(4) != 0) continue;
    Vec2i to = s.at[i] ? Vec2i{s.at[i]->x + static_cast<std::int32_t>(stream.below(401)) - 200,
                               s.at[i]->y + static_cast<std::int32_t>(stream.below(401)) - 200}
                       : Vec2i{coordinate(), coordinate()};
    if (spread.margin == 0) to = {std::clamp(to.x, 0, DISH_SIZE), std::clamp(to.y, 0, DISH_SIZE)};
    s.at[i] = to;
    s.grid.move(i, to);
  }
  return s;
}

// The searches give what a scan of every item in order gives, for origins on
// and off the dish and radii from none to wider than the dish, in grids large
// and small (a few items on the dish are searched by a scan of their own).
TEST(WorldDishGrid, SearchesAgreeWithAScanOfEveryItem) {
  const struct {
    std::uint64_t seed;
    std::size_t count;
    Spread spread;
  } cases[] = {
      {1, 300, {}},
      {2, 600, {}},
      {3, 900, {}},
      {4, 5, {0, 1, false}},
      {5, 64, {0, 1, false}},
      {6, 65, {0, 1, false}},
      {7, 40, {0, 250, false}},  // equal distances everywhere
      {8, 64, {0, 500, false}},
      {11, 280, {0, 1, false}},  // fewer placed than numbered
      {9, 400, {0, 1, true}},    // a crowd on the dish, some moved
      {10, 400, {0, 100, true}},
  };
  for (const auto& [seed, count, spread] : cases) {
    const Scatter s = scatter(seed, count, spread);
    rng::Pcg32 stream = rng::split(seed, {seed, 0, 0, 0, 2});
    for (int query = 0; query < 300; ++query) {
      Vec2i origin{static_cast<std::int32_t>(stream.below(2601)) - 300,
                   static_cast<std::int32_t>(stream.below(2601)) - 300};
      std::int64_t radius = query % 10 == 0 ? stream.below(3000) : stream.below(500);
      if (spread.lattice > 1 && query % 2 == 0) {  // items right on the radius
        const auto steps = static_cast<std::uint32_t>(DISH_SIZE / spread.lattice + 1);
        origin = {spread.lattice * static_cast<std::int32_t>(stream.below(steps)),
                  spread.lattice * static_cast<std::int32_t>(stream.below(steps))};
        radius = spread.lattice * static_cast<std::int64_t>(stream.below(4));
      }
      const auto eligible = [&](std::size_t i) { return i % 3 != 0; };
      // The same items by group, kept by slot: group 0 is the eligible, but
      // for one put in a group of its own.
      const std::size_t skip = stream.below(static_cast<std::uint32_t>(s.at.size()));
      std::vector<std::uint32_t> groups(s.grid.slot_count());
      for (std::size_t i = 0; i < s.at.size(); ++i) {
        if (s.at[i]) groups[s.grid.slot(i)] = i == skip ? 3 : eligible(i) ? 0 : 1 + i % 2;
      }

      std::optional<std::size_t> scanned;
      std::uint32_t near_count = 0;
      std::int64_t near_x = 0;
      for (std::size_t i = 0; i < s.at.size(); ++i) {
        if (!s.at[i]) continue;
        const std::int64_t d = squared_distance(origin, *s.at[i]);
        if (d > square(radius)) continue;
        ++near_count;
        near_x += s.at[i]->x;
        if (eligible(i) && (!scanned || d < squared_distance(origin, *s.at[*scanned]))) {
          scanned = i;
        }
      }
      EXPECT_EQ(s.grid.nearest(origin, radius, eligible), scanned.value_or(DishGrid::NO_ITEM))
          << seed << " " << query;
      EXPECT_EQ(
          s.grid.nearest_in_group(origin, radius, groups.data(), 0),
          s.grid.nearest(origin, radius, [&](std::size_t i) { return eligible(i) && i != skip; }))
          << seed << " " << query;

      std::uint32_t visited_count = 0;
      std::int64_t visited_x = 0;
      s.grid.for_each_run_near(origin, radius,
                               [&](const std::int32_t* xs, const std::int32_t* ys, std::size_t n) {
                                 for (std::size_t k = 0; k < n; ++k) {
                                   if (squared_distance(origin, {xs[k], ys[k]}) > square(radius))
                                     continue;
                                   ++visited_count;
                                   visited_x += xs[k];
                                 }
                               });
      EXPECT_EQ(visited_count, near_count) << seed << " " << query;
      EXPECT_EQ(visited_x, near_x) << seed << " " << query;
    }
    for (std::size_t i = 0; i < s.at.size(); ++i) EXPECT_EQ(s.grid.position(i), s.at[i]);
  }
}

TEST(WorldDishGrid, KnowsWhetherEveryItemStandsOnTheDish) {
  std::vector<Vec2i> at = {{0, 0}, {DISH_SIZE, DISH_SIZE}, {1000, 7}};
  DishGrid grid(at.size(), [&](std::size_t i) { return std::optional<Vec2i>(at[i]); });
  EXPECT_TRUE(grid.all_on_dish());
  grid.move(2, {DISH_SIZE + 1, 7});
  EXPECT_FALSE(grid.all_on_dish());
  at.push_back({-1, 5});
  EXPECT_FALSE(DishGrid(at.size(), [&](std::size_t i) {
                 return std::optional<Vec2i>(at[i]);
               }).all_on_dish());
}

TEST(WorldDishScans, ApplyOnlyWhereTheOriginAndThePositionsStandOnTheDish) {
  struct Case {
    Vec2i origin;
    bool positions_on_dish;
    bool apply;
  };
  const std::vector<Case> cases = {
      {{0, 0}, true, true},
      {{DISH_SIZE, DISH_SIZE}, true, true},
      {{-1, 0}, true, false},
      {{0, DISH_SIZE + 1}, true, false},
      {{DISH_SIZE + 1, 5}, true, false},
      {{1000, 1000}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dish_scans::scans_apply(c.origin, c.positions_on_dish), c.apply)
        << c.origin.x << " " << c.origin.y << " " << c.positions_on_dish;
  }
}

}  // namespace

namespace {

std::vector<dish_scans::Forms> scan_forms() {
  std::vector<dish_scans::Forms> forms = {dish_scans::PORTABLE,
                                          {dish_scans::neighbours, dish_scans::least_distance_key,
                                           dish_scans::least_distance_key_in_group,
                                           dish_scans::least_distance_key_of_kinds}};
#ifdef TAVIMOR_AVX2_FORMS
  if (cpu::avx2_available()) forms.push_back(dish_scans::AVX2);
#endif
  return forms;
}

// Every form of the run loops gives what plain 64-bit arithmetic gives, for
// runs of every length around the vector widths, positions at the corners
// of the dish, radii from none to the dish's side with points right on the
// radius, positions in and out of the group.
TEST(WorldDishScans, EveryFormAgreesWithPlainArithmetic) {
  rng::Pcg32 stream = rng::split(9, {9, 0, 0, 0, 3});
  const auto coordinate = [&] {
    const std::uint32_t pick = stream.below(8);
    return pick == 0 ? 0 : pick == 1 ? DISH_SIZE : static_cast<std::int32_t>(stream.below(2001));
  };
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t count = static_cast<std::size_t>(trial % 40) + (trial % 7 == 0 ? 60 : 0);
    const std::uint32_t item_bits = trial % 2 == 0 ? 6 : 9;
    std::vector<std::int32_t> xs(count);
    std::vector<std::int32_t> ys(count);
    std::vector<std::uint32_t> items(count);
    std::vector<std::uint32_t> groups(count);
    for (std::size_t k = 0; k < count; ++k) {
      groups[k] = stream.below(3);
      xs[k] = coordinate();
      ys[k] = coordinate();
      items[k] = stream.below(1u << item_bits);
    }
    const Vec2i origin{coordinate(), coordinate()};
    const std::int64_t radius = trial % 5 == 0 ? DISH_SIZE : stream.below(600);
    if (count > 0 && origin.x + radius <= DISH_SIZE) {
      xs[0] = origin.x + static_cast<std::int32_t>(radius);
      ys[0] = origin.y;
    }
    // Kinds by place: those of kind 0 or 2 of three, or none.
    std::vector<std::uint32_t> kind_bits(count);
    for (std::uint32_t& bits : kind_bits) bits = stream.below(4) == 0 ? 0 : 1u << stream.below(3);
    const std::uint32_t place_bits = dish_scans::item_bits(count);

    dish_scans::Neighbours neighbours;
    std::uint64_t least = dish_scans::NO_KEY;
    std::uint64_t least_in_group = dish_scans::NO_KEY;
    std::uint64_t least_of_kinds = dish_scans::NO_KEY;
    for (std::size_t k = 0; k < count; ++k) {
      const std::int64_t d = squared_distance(origin, {xs[k], ys[k]});
      if (d > square(radius)) continue;
      ++neighbours.count;
      neighbours.sum_x += origin.x - xs[k];
      neighbours.sum_y += origin.y - ys[k];
      const auto key = static_cast<std::uint64_t>(d) << item_bits | items[k];
      least = std::min(least, key);
      if (groups[k] == 1) least_in_group = std::min(least_in_group, key);
      if ((kind_bits[k] & 0b101) != 0) {
        least_of_kinds = std::min(least_of_kinds, static_cast<std::uint64_t>(d) << place_bits | k);
      }
    }
    const auto squared_radius = static_cast<std::uint32_t>(square(radius));
    for (const dish_scans::Forms& form : scan_forms()) {
      EXPECT_EQ(form.neighbours(origin, static_cast<std::int32_t>(squared_radius), xs.data(),
                                ys.data(), count),
                neighbours)
          << trial;
      EXPECT_EQ(form.least_distance_key(origin, squared_radius, item_bits, xs.data(), ys.data(),
                                        items.data(), count),
                least)
          << trial;
      EXPECT_EQ(form.least_distance_key_in_group(origin, squared_radius, item_bits, xs.data(),
                                                 ys.data(), items.data(), groups.data(), count, 1),
                least_in_group)
          << trial;
      EXPECT_EQ(form.least_distance_key_of_kinds(origin, squared_radius, place_bits, xs.data(),
                                                 ys.data(), kind_bits.data(), count, 0b101),
                least_of_kinds)
          << trial;
    }
  }
}

// The fewest bits that number every item (at least one), up to a whole word.
TEST(WorldDishScans, ItemBitsNumberEveryItem) {
  struct Case {
    std::size_t count;
    std::uint32_t bits;
  };
  const Case cases[] = {{0, 1},
                        {1, 1},
                        {2, 1},
                        {3, 2},
                        {4, 2},
                        {5, 3},
                        {256, 8},
                        {257, 9},
                        {std::size_t{1} << 32, 32},
                        {(std::size_t{1} << 32) + 1, 32},
                        {static_cast<std::size_t>(-1), 32}};
  for (const Case& c : cases) EXPECT_EQ(dish_scans::item_bits(c.count), c.bits) << c.count;
}

}  // namespace
