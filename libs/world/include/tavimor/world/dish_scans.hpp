#pragma once
// The loops over runs of positions on the dish in which the world's searches
// spend their time. On the dish coordinate differences stay within 2000, so
// squared distances and their sums stay below 2^23, where single floats hold
// integers exactly (fused or not): the loops compute them four or eight at a
// time without a branch per position.

#include <cstddef>
#include <cstdint>

#include "tavimor/domain/cpu.hpp"
#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage::dish_scans {

// Longest run whose sums of differences still fit in 32 bits.
inline constexpr std::size_t MAX_RUN = 1 << 16;

struct Neighbours {
  std::int32_t count = 0;
  std::int32_t sum_x = 0;  // of origin - position over the neighbours
  std::int32_t sum_y = 0;
  friend constexpr bool operator==(const Neighbours&, const Neighbours&) = default;
};

// The positions within the squared radius (<= DISH_SIZE^2) of the origin,
// among count <= MAX_RUN positions; origin and positions on the dish.
Neighbours neighbours(Vec2i origin, std::int32_t squared_radius, const std::int32_t* xs,
                      const std::int32_t* ys, std::size_t count);

// Items numbered below 2^ITEM_BITS, so that (squared distance, item) packs
// into one key whose least is the nearest item, the lowest among equals.
inline constexpr std::int32_t ITEM_BITS = 6;
inline constexpr std::int32_t NO_KEY = 0x7FFFFFFF;

// The least key (squared distance << ITEM_BITS | item) over the positions
// within the squared radius of the origin, or NO_KEY when none is; origin and
// positions on the dish.
std::int32_t least_distance_key(Vec2i origin, std::int32_t squared_radius, const std::int32_t* xs,
                                const std::int32_t* ys, const std::uint32_t* items,
                                std::size_t count);

// The forms those two choose from, all giving the same results.
using NeighboursForm = Neighbours (*)(Vec2i, std::int32_t, const std::int32_t*, const std::int32_t*,
                                      std::size_t);
using LeastKeyForm = std::int32_t (*)(Vec2i, std::int32_t, const std::int32_t*, const std::int32_t*,
                                      const std::uint32_t*, std::size_t);
struct Forms {
  NeighboursForm neighbours;
  LeastKeyForm least_distance_key;
};
extern const Forms PORTABLE;
#ifdef TAVIMOR_AVX2_FORMS
extern const Forms AVX2;  // run only where cpu::avx2_available()
#endif

}  // namespace tavimor::world::cell_stage::dish_scans
