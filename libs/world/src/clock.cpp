// The world clock and the food pool.

#include <cstdint>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/tick_phases.hpp"

namespace tavimor::world::cell_stage {

namespace {

constexpr std::uint64_t DAWN_HOUR = 6;
constexpr std::uint64_t DAYLIGHT_HOURS = 12;
constexpr std::uint32_t CELLS_THAT_EXHAUST_FOOD = 300;

std::uint64_t hour_of(std::uint64_t tick) { return (tick % TICKS_PER_DAY) / TICKS_PER_HOUR; }

}  // namespace

// Unsigned wrap-around makes hours before dawn large, so one comparison covers both nights.
bool is_night(std::uint64_t tick) { return hour_of(tick) - DAWN_HOUR >= DAYLIGHT_HOURS; }

bool is_dawn(std::uint64_t tick) { return tick % TICKS_PER_DAY == DAWN_HOUR * TICKS_PER_HOUR; }

std::int64_t food_pool(std::uint32_t population) {
  const std::uint64_t used =
      static_cast<std::uint64_t>(population) * 1000 / CELLS_THAT_EXHAUST_FOOD;
  return used < 1000 ? static_cast<std::int64_t>(1000 - used) : 0;
}

bool CellWorld::is_daytime() const { return !is_night(tick); }

std::int64_t CellWorld::resource_pool() const {
  return food_pool(static_cast<std::uint32_t>(cells.size()));
}

}  // namespace tavimor::world::cell_stage
