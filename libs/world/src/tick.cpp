// One tick of the world: the phases in their fixed order, the dawn check and
// food regrowth.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/geometry.hpp"
#include "tavimor/world/tick_phases.hpp"

namespace tavimor::world::cell_stage {

namespace {

// A renewable point gains REGROWTH each tick and stops at FULL_AMOUNT; every other point loses
// CORPSE_DECAY each tick until it is erased.
constexpr std::int32_t REGROWTH = 20;
constexpr std::int32_t CORPSE_DECAY = 10;
constexpr std::int32_t FULL_AMOUNT = 1000;

}  // namespace

const TickIndexes::FoodByKind& TickIndexes::food_by_kind(const std::vector<ResourcePoint>& points) {
  if (filed_food) return *filed_food;
  FoodByKind& food = filed_food.emplace();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto kind = static_cast<std::size_t>(points[i].kind);
    if (kind < food.points.size()) food.points[kind].push_back(static_cast<std::uint32_t>(i));
  }
  for (std::size_t kind = 0; kind < food.grids.size(); ++kind) {
    const std::vector<std::uint32_t>& filed = food.points[kind];
    food.grids[kind] = DishGrid(filed.size(), [&](std::size_t item) {
      const ResourcePoint& p = points[filed[item]];
      return Vec2i{p.x, p.y};
    });
  }
  return food;
}

TickValues capture_tick_values(const CellWorld& world, std::uint64_t tick) {
  TickValues values;
  values.tick = tick;
  values.cells.assign(world.cells.ids().begin(), world.cells.ids().end());
  values.population = static_cast<std::uint32_t>(world.cells.size());
  values.food_pool = food_pool(values.population);
  values.crowding_cost = values.population / 10;
  values.night = is_night(tick);
  return values;
}

TickIndexes build_tick_indexes(const CellWorld& world) {
  TickIndexes indexes;
  const std::vector<ResourcePoint>& points = world.resource_points;
  const bool few_on_dish = points.size() <= DishGrid::SCAN_ALL_UP_TO &&
                           std::all_of(points.begin(), points.end(), [](const ResourcePoint& p) {
                             return on_dish({p.x, p.y});
                           });
  if (few_on_dish) {
    TickIndexes::FewFood& few = indexes.few_food;
    few.all_on_dish = true;
    // Once per tick: grown a push at a time, the three took a dozen
    // allocations between them.
    few.xs.reserve(points.size());
    few.ys.reserve(points.size());
    few.kind_bits.reserve(points.size());
    for (const ResourcePoint& p : points) {
      const auto kind = static_cast<std::size_t>(p.kind);
      few.xs.push_back(p.x);
      few.ys.push_back(p.y);
      few.kind_bits.push_back(kind < genome::RESOURCE_NAMES.size() && p.amount > 0 ? 1u << kind
                                                                                   : 0u);
    }
  }
  const std::span<const CellHot> hot = world.cells.hot();
  indexes.crowd = DishGrid(hot.size(), [&](std::size_t row) { return hot[row].position; });
  return indexes;
}

// Cells that spent the night outside every shelter lose three quarters of
// their energy; the loss never takes a positive energy to 0.
void dawn_check(CellWorld& world, const TickValues& values, const TickOutcome& outcome) {
  for (const EntityId id : values.cells) {
    if (std::binary_search(outcome.deaths.begin(), outcome.deaths.end(), id)) continue;
    if (world.sheltered.contains(id)) continue;
    CellHot* cell = world.cells.hot_of(id);
    if (cell == nullptr) continue;
    cell->energy = saturate_i64(WideInt{cell->energy} - WideInt{cell->energy} * 3 / 4);
  }
  world.sheltered.clear();
}

void regrow_food(std::vector<ResourcePoint>& points) {
  for (ResourcePoint& p : points) {
    // Clamping before the step keeps the result in range: 990 is lowered to 980 and ends at 1000,
    // while a decaying 4 is raised to 10 and ends at 0.
    p.amount = p.renewable ? std::min(p.amount, FULL_AMOUNT - REGROWTH) + REGROWTH
                           : std::max(p.amount, CORPSE_DECAY) - CORPSE_DECAY;
  }
  std::erase_if(points, [](const ResourcePoint& p) { return !p.renewable && p.amount <= 0; });
}

void CellWorld::step() {
  const std::uint64_t t = ++tick;
  const TickValues values = capture_tick_values(*this, t);
  TickIndexes indexes = build_tick_indexes(*this);
  exchange_genes(*this, values, indexes);
  TickOutcome outcome;
  for (std::size_t i = 0; i < values.cells.size(); ++i) {
    update_cell(*this, values, indexes, outcome, i);
  }
  if (is_dawn(t)) dawn_check(*this, values, outcome);
  remove_dead(*this, outcome);
  create_newborns(*this, outcome, t);
  speciation_events = assign_species(t);
  record_births(*this, outcome, t);
  const std::size_t before_cap = cells.size();
  cap_population(*this);
  last_tick = {static_cast<std::uint32_t>(outcome.births.size()),
               static_cast<std::uint32_t>(outcome.deaths.size()),
               static_cast<std::uint32_t>(before_cap - cells.size())};
  regrow_food(resource_points);
  pass_on_pilot(*this);
#if TAVIMOR_INVARIANTS
  check_invariants(*this, invariant_mark);
#endif
}

}  // namespace tavimor::world::cell_stage
