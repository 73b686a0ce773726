// Locomotion: inertia, a step along the chosen direction, a speed limit that
// grows with the locomotion trait and the surplus, and the walls of the dish.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "tavimor/world/tick_phases.hpp"

namespace tavimor::world::cell_stage {

namespace {

constexpr std::int64_t MAX_SURPLUS_BONUS = 400;
constexpr std::int64_t CROWD_STEP_FACTOR = 3;
constexpr std::int64_t BASE_SPEED_LIMIT = 18;

std::int64_t surplus_bonus(std::int64_t surplus) {
  return std::clamp<std::int64_t>(surplus / 20, 0, MAX_SURPLUS_BONUS);
}

std::int32_t clamp_to_dish(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, DISH_SIZE));
}

// The roots of the squared speeds cells reach, looked up: a cell's square
// root lies on the path from its move to the next cell's look around, and a
// load takes a fraction of the cycles of the floating-point root.
constexpr std::size_t TABLED_ROOTS = std::size_t{1} << 13;
constexpr auto SMALL_ROOTS = [] {
  std::array<std::uint8_t, TABLED_ROOTS> roots{};
  std::uint32_t r = 0;
  for (std::uint32_t n = 0; n < TABLED_ROOTS; ++n) {
    while ((r + 1) * (r + 1) <= n) ++r;
    roots[n] = static_cast<std::uint8_t>(r);
  }
  return roots;
}();

}  // namespace

std::uint64_t integer_sqrt(std::uint64_t n) {
  if (n < TABLED_ROOTS) return SMALL_ROOTS[n];
  // Below 2^52 the double is exact and its square root correctly rounded,
  // so the floor is at most one step away; Newton's divisions cost far more.
  if (n < (std::uint64_t{1} << 52)) {
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
  }
  std::uint64_t x = n;
  std::uint64_t y = x / 2 + (x & 1);  // (x + 1) / 2 without overflow at the top of the range
  while (y < x) {
    x = y;
    y = (x + n / x) / 2;
  }
  return x;
}

Motion locomote(Vec2i position, Vec2i velocity, Vec2i direction, std::int32_t speed,
                std::int64_t surplus, bool crowd_boost) {
  const std::int64_t drive = speed + surplus_bonus(surplus);
  std::int64_t step = drive / 170 + 4;
  if (crowd_boost) step *= CROWD_STEP_FACTOR;
  std::int64_t vx = static_cast<std::int64_t>(velocity.x) * 85 / 100 + direction.x * step / 8;
  std::int64_t vy = static_cast<std::int64_t>(velocity.y) * 85 / 100 + direction.y * step / 8;
  const std::int64_t limit =
      std::max<std::int64_t>(drive / 30, -BASE_SPEED_LIMIT) + BASE_SPEED_LIMIT;
  const std::int64_t length_squared = vx * vx + vy * vy;
  if (length_squared > limit * limit) {
    const auto r = static_cast<std::int64_t>(
        std::max<std::uint64_t>(integer_sqrt(static_cast<std::uint64_t>(length_squared)), 1));
    vx = vx * limit / r;
    vy = vy * limit / r;
  }
  const Vec2i new_velocity{static_cast<std::int32_t>(vx), static_cast<std::int32_t>(vy)};
  return {new_velocity, {clamp_to_dish(position.x + vx), clamp_to_dish(position.y + vy)}};
}

}  // namespace tavimor::world::cell_stage
