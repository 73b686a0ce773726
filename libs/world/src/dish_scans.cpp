#include "tavimor/world/dish_scans.hpp"

#include <type_traits>

namespace tavimor::world::cell_stage::dish_scans {
namespace {

// One body for every form: each is these loops compiled for its instruction
// set. Masks in place of branches, written so that the loops vectorise.
[[gnu::always_inline]] inline Neighbours neighbours_body(Vec2i origin, std::int32_t squared_radius,
                                                         const std::int32_t* xs,
                                                         const std::int32_t* ys,
                                                         std::size_t count) {
  // Float holds whole numbers exactly up to 2^24 = 16777216, so the comparison below is exact
  // while the radius and the squared distances stay within that.
  const auto limit = static_cast<float>(squared_radius);
  std::int32_t counted = 0;
  std::int32_t sum_x = 0;
  std::int32_t sum_y = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::int32_t dx = origin.x - xs[k];
    const std::int32_t dy = origin.y - ys[k];
    const auto fx = static_cast<float>(dx);
    const auto fy = static_cast<float>(dy);
    // The comparison gives 1 or 0, negated to a mask of all ones (-1) or all zeros. Subtracting -1
    // counts the position, and ANDing with it keeps the offset. From origin (10, 10) with squared
    // radius 25, position (7, 14) has offset (3, -4) and squared distance 25, so it adds 1, 3 and
    // -4: the bound itself is inside.
    const std::int32_t in = -static_cast<std::int32_t>(fx * fx + fy * fy <= limit);
    counted -= in;
    // Offsets run from the position to the origin, so the sums point away from the neighbours. A
    // position equal to the origin is counted but adds nothing here.
    sum_x += dx & in;
    sum_y += dy & in;
  }
  return {counted, sum_x, sum_y};
}

// Which positions a search considers beside the radius, and the item number
// of each: any, with numbers from `items`; a group's; or those of some kinds,
// numbered by their place.
struct AnyItem {
  const std::uint32_t* items;
};
struct InGroup {
  const std::uint32_t* items;
  const std::uint32_t* groups;
  std::uint32_t group;
};
struct OfKinds {
  const std::uint32_t* kind_bits;
  std::uint32_t kinds;
};

template <typename Filter>
[[gnu::always_inline]] inline std::uint32_t least_key_body(
    Vec2i origin, std::uint32_t squared_radius, std::uint32_t item_bits, const std::int32_t* xs,
    const std::int32_t* ys, std::size_t count, Filter filter) {
  std::uint32_t least = NO_KEY;
  // 32-bit places (items are 32-bit numbers) keep the lanes 32 bits wide.
  const auto places = static_cast<std::uint32_t>(count);
  for (std::uint32_t k = 0; k < places; ++k) {
    const auto dx = static_cast<float>(origin.x - xs[k]);
    const auto dy = static_cast<float>(origin.y - ys[k]);
    const auto d = static_cast<std::uint32_t>(static_cast<std::int32_t>(dx * dx + dy * dy));
    std::uint32_t out = static_cast<std::uint32_t>(d > squared_radius);
    std::uint32_t item = 0;
    if constexpr (std::is_same_v<Filter, OfKinds>) {
      item = k;
      out |= static_cast<std::uint32_t>((filter.kind_bits[k] & filter.kinds) == 0);
    } else {
      item = filter.items[k];
    }
    if constexpr (std::is_same_v<Filter, InGroup>) {
      out |= static_cast<std::uint32_t>(filter.groups[k] != filter.group);
    }
    const std::uint32_t key = (d << item_bits) | item | (0u - out);
    least = key < least ? key : least;
  }
  return least;
}

Neighbours neighbours_portable(Vec2i origin, std::int32_t squared_radius, const std::int32_t* xs,
                               const std::int32_t* ys, std::size_t count) {
  return neighbours_body(origin, squared_radius, xs, ys, count);
}

std::uint32_t least_key_portable(Vec2i origin, std::uint32_t squared_radius,
                                 std::uint32_t item_bits, const std::int32_t* xs,
                                 const std::int32_t* ys, const std::uint32_t* items,
                                 std::size_t count) {
  return least_key_body(origin, squared_radius, item_bits, xs, ys, count, AnyItem{items});
}

std::uint32_t least_key_in_group_portable(Vec2i origin, std::uint32_t squared_radius,
                                          std::uint32_t item_bits, const std::int32_t* xs,
                                          const std::int32_t* ys, const std::uint32_t* items,
                                          const std::uint32_t* groups, std::size_t count,
                                          std::uint32_t group) {
  return least_key_body(origin, squared_radius, item_bits, xs, ys, count,
                        InGroup{items, groups, group});
}

std::uint32_t least_key_of_kinds_portable(Vec2i origin, std::uint32_t squared_radius,
                                          std::uint32_t item_bits, const std::int32_t* xs,
                                          const std::int32_t* ys, const std::uint32_t* kind_bits,
                                          std::size_t count, std::uint32_t kinds) {
  return least_key_body(origin, squared_radius, item_bits, xs, ys, count,
                        OfKinds{kind_bits, kinds});
}

#ifdef TAVIMOR_AVX2_FORMS
// The attribute permits AVX2 in this function alone, and the force-inlined body is compiled for it
// too. It must not run on a processor without AVX2, which is why chosen() asks first.
[[gnu::target("avx2")]] Neighbours neighbours_avx2(Vec2i origin, std::int32_t squared_radius,
                                                   const std::int32_t* xs, const std::int32_t* ys,
                                                   std::size_t count) {
  return neighbours_body(origin, squared_radius, xs, ys, count);
}

[[gnu::target("avx2")]] std::uint32_t least_key_avx2(Vec2i origin, std::uint32_t squared_radius,
                                                     std::uint32_t item_bits,
                                                     const std::int32_t* xs, const std::int32_t* ys,
                                                     const std::uint32_t* items,
                                                     std::size_t count) {
  return least_key_body(origin, squared_radius, item_bits, xs, ys, count, AnyItem{items});
}

[[gnu::target("avx2")]] std::uint32_t least_key_in_group_avx2(
    Vec2i origin, std::uint32_t squared_radius, std::uint32_t item_bits, const std::int32_t* xs,
    const std::int32_t* ys, const std::uint32_t* items, const std::uint32_t* groups,
    std::size_t count, std::uint32_t group) {
  return least_key_body(origin, squared_radius, item_bits, xs, ys, count,
                        InGroup{items, groups, group});
}

[[gnu::target("avx2")]] std::uint32_t least_key_of_kinds_avx2(
    Vec2i origin, std::uint32_t squared_radius, std::uint32_t item_bits, const std::int32_t* xs,
    const std::int32_t* ys, const std::uint32_t* kind_bits, std::size_t count,
    std::uint32_t kinds) {
  return least_key_body(origin, squared_radius, item_bits, xs, ys, count,
                        OfKinds{kind_bits, kinds});
}
#endif

const Forms& chosen() { return TAVIMOR_CHOSEN_FORM(PORTABLE, AVX2); }

}  // namespace

const Forms PORTABLE{neighbours_portable, least_key_portable, least_key_in_group_portable,
                     least_key_of_kinds_portable};
#ifdef TAVIMOR_AVX2_FORMS
const Forms AVX2{neighbours_avx2, least_key_avx2, least_key_in_group_avx2, least_key_of_kinds_avx2};
#endif

Neighbours neighbours(Vec2i origin, std::int32_t squared_radius, const std::int32_t* xs,
                      const std::int32_t* ys, std::size_t count) {
  return chosen().neighbours(origin, squared_radius, xs, ys, count);
}

std::uint32_t least_distance_key(Vec2i origin, std::uint32_t squared_radius,
                                 std::uint32_t item_bits, const std::int32_t* xs,
                                 const std::int32_t* ys, const std::uint32_t* items,
                                 std::size_t count) {
  return chosen().least_distance_key(origin, squared_radius, item_bits, xs, ys, items, count);
}

std::uint32_t least_distance_key_in_group(Vec2i origin, std::uint32_t squared_radius,
                                          std::uint32_t item_bits, const std::int32_t* xs,
                                          const std::int32_t* ys, const std::uint32_t* items,
                                          const std::uint32_t* groups, std::size_t count,
                                          std::uint32_t group) {
  return chosen().least_distance_key_in_group(origin, squared_radius, item_bits, xs, ys, items,
                                              groups, count, group);
}

std::uint32_t least_distance_key_of_kinds(Vec2i origin, std::uint32_t squared_radius,
                                          std::uint32_t item_bits, const std::int32_t* xs,
                                          const std::int32_t* ys, const std::uint32_t* kind_bits,
                                          std::size_t count, std::uint32_t kinds) {
  return chosen().least_distance_key_of_kinds(origin, squared_radius, item_bits, xs, ys, kind_bits,
                                              count, kinds);
}

}  // namespace tavimor::world::cell_stage::dish_scans
