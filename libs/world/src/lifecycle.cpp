// Cells leave the world by hunger or the population cap, leaving a corpse,
// and enter it as the offspring of a division.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "cell_access.hpp"
#include "streams.hpp"
#include "tavimor/world/tick_phases.hpp"

namespace tavimor::world::cell_stage {

namespace {

constexpr std::int32_t CORPSE_AMOUNT = 400;
constexpr std::int64_t NEWBORN_ENERGY = 30000;
constexpr std::uint32_t PLACEMENT_SPREAD = 441;
constexpr std::int32_t PLACEMENT_OFFSET = 220;

// Shifts the parent's coordinate by -220 to 220 and clamps it to the dish. The sum is 64 bits wide
// so that it can go negative before the clamp: parent 100 with draw 50 gives 100 + 50 - 220 = -70,
// which becomes 0.
std::int32_t placed_axis(std::int32_t parent_axis, rng::Pcg32& stream) {
  const std::int64_t v =
      static_cast<std::int64_t>(parent_axis) + stream.below(PLACEMENT_SPREAD) - PLACEMENT_OFFSET;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, DISH_SIZE));
}

// The stream is keyed by tick and child id, so a newborn's place does not depend on the order in
// which births are handled.
Vec2i birth_position(const CellWorld& world, std::uint64_t tick, const Birth& birth) {
  rng::Pcg32 stream = streams::tick_stream(world, tick, birth.child, 0, streams::BIRTH_PLACEMENT);
  const std::int32_t x = placed_axis(birth.parent_position.x, stream);
  const std::int32_t y = placed_axis(birth.parent_position.y, stream);
  return {x, y};
}

}  // namespace

void remove_cells(CellWorld& world, std::span<const EntityId> ids) {
  for (const EntityId id : ids) {
    if (const CellHot* cell = world.cells.hot_of(id)) {
      world.resource_points.push_back({cell->position.x, cell->position.y, CORPSE_AMOUNT,
                                       genome::ResourceType::Ammonia, false});
    }
    if (const std::optional<std::size_t> at = world.ancestry.position_of(id)) {
      if (world.death_ticks.size() <= *at) world.death_ticks.resize(*at + 1, 0);
      world.death_ticks[*at] = world.tick;
    }
  }
  std::vector<EntityId> ascending(ids.begin(), ids.end());
  std::sort(ascending.begin(), ascending.end());
  world.cells.erase(ascending);
  world.despawn_all(ascending);
}

void remove_dead(CellWorld& world, const TickOutcome& outcome) {
  remove_cells(world, outcome.deaths);
}

void create_newborns(CellWorld& world, TickOutcome& outcome, std::uint64_t tick) {
  for (Birth& birth : outcome.births) {
    CellHot hot;
    hot.position = birth_position(world, tick, birth);
    hot.energy = NEWBORN_ENERGY;
    CellCold cold;
    cold.birth_tick = tick;
    const CellCold* parent = world.cells.cold_of(birth.parent);
    cold.generation = parent != nullptr ? parent->generation + 1 : 1;
    enter_cell(world, birth.child, hot, cold, std::move(birth.genome));
  }
}

// Copies the child's species as it stands now, so species must be assigned before this runs.
// Births must come in ascending child id to keep the log sorted.
void record_births(CellWorld& world, const TickOutcome& outcome, std::uint64_t tick) {
  for (const Birth& birth : outcome.births) {
    world.ancestry.push_back(
        {birth.parent, birth.child, species_or_none(world, birth.child), tick});
  }
}

void cap_population(CellWorld& world) {
  const auto population = static_cast<std::uint32_t>(world.cells.size());
  if (population <= POPULATION_CAP) return;
  // The weakest first, lower ids first among equals; only the excess is ordered.
  std::vector<std::pair<std::int64_t, EntityId>> by_energy;
  by_energy.reserve(population);
  for (std::size_t row = 0; row < population; ++row) {
    by_energy.emplace_back(world.cells.hot()[row].energy, world.cells.id(row));
  }
  const std::size_t excess = population - POPULATION_CAP;
  const auto weakest_end = by_energy.begin() + static_cast<std::ptrdiff_t>(excess);
  std::partial_sort(by_energy.begin(), weakest_end, by_energy.end());
  std::vector<EntityId> culled;
  culled.reserve(excess);
  for (auto it = by_energy.begin(); it != weakest_end; ++it) culled.push_back(it->second);
  remove_cells(world, culled);
}

}  // namespace tavimor::world::cell_stage
