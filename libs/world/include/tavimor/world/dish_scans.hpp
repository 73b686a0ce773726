#pragma once
// The loops over runs of positions on the dish in which the world's searches
// spend their time. On the dish coordinate differences stay within 2000, so
// squared distances and their sums stay below 2^23, where single floats hold
// integers exactly (fused or not): the loops compute them four or eight at a
// time without a branch per position.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "tavimor/domain/cpu.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/geometry.hpp"

namespace tavimor::world::cell_stage::dish_scans {

// Whether the scans may run for an origin among positions: both on the
// dish, as each scan asks (its own limits on radius and run aside).
constexpr bool scans_apply(Vec2i origin, bool positions_on_dish) {
  return positions_on_dish && on_dish(origin);
}

// Longest run whose sums of differences still fit in 32 bits.
inline constexpr std::size_t MAX_RUN = 1 << 16;
// Positions the widest form takes at a time: runs of a multiple of this
// many take no single steps.
inline constexpr std::uint32_t LANES = 8;

// Summed in 32 bits, returned in 64: three 32-bit fields came back packed
// in two registers, which the compiler built through memory and read back
// with a stall on every search.
struct Neighbours {
  std::int64_t count = 0;
  std::int64_t sum_x = 0;  // of origin - position over the neighbours
  std::int64_t sum_y = 0;
  friend constexpr bool operator==(const Neighbours&, const Neighbours&) = default;
};

// The positions within the squared radius (<= DISH_SIZE^2) of the origin,
// among count <= MAX_RUN positions; origin and positions on the dish.
Neighbours neighbours(Vec2i origin, std::int32_t squared_radius, const std::int32_t* xs,
                      const std::int32_t* ys, std::size_t count);

// The nearest of a run of items packs (squared distance, item) into one key,
// squared distance << item_bits | item, whose least is the nearest item, the
// lowest among equals.
inline constexpr std::uint32_t NO_KEY = 0xFFFFFFFFu;
inline constexpr std::size_t NO_ITEM = static_cast<std::size_t>(-1);
inline constexpr std::int64_t MAX_SQUARED_DISTANCE_ON_DISH =
    2 * std::int64_t{DISH_SIZE} * DISH_SIZE;

// Bits that hold the item numbers below item_count: at least 1, at most 32.
// Without a loop, as the searches ask for it on every call.
constexpr std::uint32_t item_bits(std::size_t item_count) {
  if (item_count <= 2) return 1;
  return static_cast<std::uint32_t>(std::min<std::size_t>(std::bit_width(item_count - 1), 32));
}
// The squared radius for keys: no distance on the dish is longer.
constexpr std::uint32_t key_radius(std::int64_t squared_radius) {
  return static_cast<std::uint32_t>(squared_radius < MAX_SQUARED_DISTANCE_ON_DISH
                                        ? squared_radius
                                        : MAX_SQUARED_DISTANCE_ON_DISH);
}
// Whether keys below NO_KEY hold every distance up to the squared radius.
constexpr bool keys_fit(std::uint32_t squared_radius, std::uint32_t bits) {
  return bits < 32 && ((std::uint64_t{squared_radius} + 1) << bits) <= NO_KEY;
}
constexpr std::size_t item_of(std::uint32_t key, std::uint32_t bits) {
  return key == NO_KEY ? NO_ITEM : key & ((1u << bits) - 1);
}

// The least key over the positions within the squared radius of the origin,
// or NO_KEY when none is; origin and positions on the dish.
std::uint32_t least_distance_key(Vec2i origin, std::uint32_t squared_radius,
                                 std::uint32_t item_bits, const std::int32_t* xs,
                                 const std::int32_t* ys, const std::uint32_t* items,
                                 std::size_t count);

// The same over the positions whose group (groups: one per position, read
// beside the coordinates) is `group`.
std::uint32_t least_distance_key_in_group(Vec2i origin, std::uint32_t squared_radius,
                                          std::uint32_t item_bits, const std::int32_t* xs,
                                          const std::int32_t* ys, const std::uint32_t* items,
                                          const std::uint32_t* groups, std::size_t count,
                                          std::uint32_t group);

// The same over positions numbered by their place, each with a bit of its
// kind (0 for none), for those of the kinds in `kinds`.
std::uint32_t least_distance_key_of_kinds(Vec2i origin, std::uint32_t squared_radius,
                                          std::uint32_t item_bits, const std::int32_t* xs,
                                          const std::int32_t* ys, const std::uint32_t* kind_bits,
                                          std::size_t count, std::uint32_t kinds);

// The forms these choose from, all giving the same results.
struct Forms {
  decltype(&dish_scans::neighbours) neighbours;
  decltype(&dish_scans::least_distance_key) least_distance_key;
  decltype(&dish_scans::least_distance_key_in_group) least_distance_key_in_group;
  decltype(&dish_scans::least_distance_key_of_kinds) least_distance_key_of_kinds;
};
extern const Forms PORTABLE;
#ifdef TAVIMOR_AVX2_FORMS
extern const Forms AVX2;  // run only where cpu::avx2_available()
#endif

}  // namespace tavimor::world::cell_stage::dish_scans
