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

constexpr Vec2i UNPLACED_POSITION{DISH_SIZE / 2, DISH_SIZE / 2};
constexpr std::int64_t DIVISION_ENERGY = 60000;
constexpr std::int64_t DIVISION_COST = 30000;

void divide(CellWorld& world, const TickValues& values, TickOutcome& outcome, EntityId parent,
            std::size_t listed, const genome::Genome& parent_genome, Vec2i parent_position) {
  *world.energy.get_mut_near(parent, listed) -= DIVISION_COST;
  genome::Genome child_genome =
      genetics::mutate(parent_genome, streams::tick_key(world, values.tick, parent, 0,
                                                        streams::OFFSPRING_MUTATION))
          .genome;
  const ExpressedGenome* parent_expression = current_expression(world, parent, listed);
  std::vector<genetics::GeneReading> readings =
      parent_expression != nullptr
          ? inherited_readings(child_genome, parent_genome, parent_expression->readings)
          : std::vector<genetics::GeneReading>{};
  const EntityId child = world.world.spawn();
  outcome.births.push_back(
      {child, std::move(child_genome), parent_position, parent, std::move(readings)});
}

}  // namespace

void update_cell(CellWorld& world, const TickValues& values, TickOutcome& outcome,
                 std::size_t listed) {
  const EntityId id = values.cells[listed];
  // Births wait until every cell has moved, so the genome store keeps its
  // layout and this reference stays valid through the update.
  const genome::Genome* cell_genome = world.genomes.get_near(id, listed);
  // Each of the cell's entries is found once and written in place; nothing
  // inserts into these stores for another cell during the update.
  std::int64_t* stored_energy = world.energy.get_mut_near(id, listed);
  if (cell_genome == nullptr || stored_energy == nullptr) {
    invariant_failed("id came from genomes.iter()", __FILE__, __LINE__);
  }
  Vec2i* stored_position = world.positions.get_mut_near(id, listed);
  Vec2i* stored_velocity = world.velocities.get_mut_near(id, listed);
  std::int64_t* stored_surplus = world.surplus.get_mut_near(id, listed);
  const Vec2i position = stored_position != nullptr ? *stored_position : UNPLACED_POSITION;
  const std::int64_t surplus = stored_surplus != nullptr ? *stored_surplus : 0;

  const Perception seen = perceive(world, values, listed, *cell_genome, position);

  const Motion motion =
      locomote(position, stored_velocity != nullptr ? *stored_velocity : Vec2i{}, seen.direction,
               seen.phenotype.speed, surplus, seen.crowd_count >= CROWD_THRESHOLD && !seen.piloted);
  write_entry(world.velocities, stored_velocity, id, motion.velocity);
  write_entry(world.positions, stored_position, id, motion.position);
  values.crowd.move(listed, motion.position);

  BudgetTerms terms;
  terms.uptake_sum = seen.uptake_sum;
  terms.expression_load = seen.expression_load;
  if (seen.food_target) {
    ResourcePoint& food = world.resource_points[*seen.food_target];
    terms.bite_gain = bite(food, position);
    if (food.amount <= 0) values.note_eaten_up(*seen.food_target);
  }
  terms.crowding_cost = values.crowding_cost;
  terms.hazard = world.hazard;
  terms.sheltered_now = seen.sheltered_now;
  write_entry(world.phenotypes, world.phenotypes.get_mut_near(id, listed), id, seen.phenotype);
  const EnergyBalance balance =
      settle_energy(*stored_energy, surplus, net_energy_change(terms, seen.phenotype),
                    seen.phenotype.temperature_sense);
  write_entry(world.surplus, stored_surplus, id, balance.surplus);
  *stored_energy = balance.energy;

  if (balance.energy <= 0) {
    outcome.deaths.push_back(id);
  } else if (balance.energy >= DIVISION_ENERGY) {
    divide(world, values, outcome, id, listed, *cell_genome, motion.position);
  }
}

}  // namespace tavimor::world::cell_stage
