// The per-cell update: perceive, move, feed and pay, then die or divide. Each
// cell is updated completely before the next, so it sees what earlier cells
// of the tick did.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "cell_access.hpp"
#include "streams.hpp"
#include "tavimor/domain/invariant.hpp"
#include "tavimor/genetics/mutation.hpp"
#include "tavimor/world/tick_phases.hpp"

namespace tavimor::world::cell_stage {

namespace {

constexpr std::int64_t DIVISION_ENERGY = 60000;
constexpr std::int64_t DIVISION_COST = 30000;

void divide(CellWorld& world, const TickValues& values, TickOutcome& outcome, std::size_t row,
            Vec2i parent_position) {
  world.cells.hot()[row].energy -= DIVISION_COST;
  const EntityId parent = world.cells.id(row);
  const genome::Genome& parent_genome = world.cells.genome(row);
  genome::Genome child_genome =
      genetics::mutate(parent_genome, streams::tick_key(world, values.tick, parent, 0,
                                                        streams::OFFSPRING_MUTATION))
          .genome;
  const EntityId child = world.spawn();
  outcome.births.push_back({child, std::move(child_genome), parent_position, parent});
}

}  // namespace

void update_cell(CellWorld& world, const TickValues& values, TickIndexes& indexes,
                 TickOutcome& outcome, std::size_t listed) {
  // Births wait until every cell has moved, so the table keeps its rows and
  // the rows are the listed cells through every update.
  const EntityId id = values.cells[listed];
  if (world.cells.id(listed) != id)
    invariant_failed("rows are the listed cells", __FILE__, __LINE__);
  CellHot& cell = world.cells.hot()[listed];
  const Vec2i position = cell.position;
  const std::int64_t surplus = cell.surplus.value_or(0);

  const Perception seen =
      perceive(world, values, indexes, listed, position, current_or_new_expression(world, listed));
  if (seen.sheltered_now && values.night) world.sheltered.insert(id);

  const Motion motion = locomote(position, cell.velocity, seen.direction, seen.phenotype.speed,
                                 surplus, seen.crowd_count >= CROWD_THRESHOLD && !seen.piloted);
  cell.velocity = motion.velocity;
  cell.position = motion.position;
  indexes.crowd.move(listed, motion.position);

  BudgetTerms terms;
  terms.uptake_sum = seen.uptake_sum;
  terms.expression_load = seen.expression_load;
  if (seen.food_target) {
    ResourcePoint& food = world.resource_points[*seen.food_target];
    terms.bite_gain = bite(food, position);
    if (food.amount <= 0) indexes.note_eaten_up(*seen.food_target);
  }
  terms.crowding_cost = values.crowding_cost;
  terms.hazard = world.hazard;
  terms.sheltered_now = seen.sheltered_now;
  cell.phenotype = seen.phenotype;
  const EnergyBalance balance =
      settle_energy(cell.energy, surplus, net_energy_change(terms, seen.phenotype),
                    seen.phenotype.temperature_sense);
  // The energy is stored apart from the surplus: stored together, the
  // compiler joined the two through memory and stalled on reading them back.
  cell.surplus = balance.surplus;
  if (balance.energy <= 0) outcome.deaths.push_back(id);
  cell.energy = balance.energy;
  if (balance.energy >= DIVISION_ENERGY) divide(world, values, outcome, listed, motion.position);
}

}  // namespace tavimor::world::cell_stage
