#pragma once
// The phases of CellWorld::step as free functions over the world, which step
// calls in a fixed order. They are public so that each can be driven on a
// small hand-built world and timed on its own.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tavimor/domain/genome.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/dish_grid.hpp"
#include "tavimor/world/wide_int.hpp"

namespace tavimor::world::cell_stage {

// The clock: tick 0 is midnight of day 0; daytime is hours 6 to 17.
[[nodiscard]] bool is_night(std::uint64_t tick);
[[nodiscard]] bool is_dawn(std::uint64_t tick);

// Q value: 1000 with no cells, falling to 0 at 300 cells.
[[nodiscard]] std::int64_t food_pool(std::uint32_t population);

// Fixed once per tick, before gene exchange (which changes nothing they
// hold but genomes) and the first cell's move.
struct TickValues {
  std::uint64_t tick = 0;
  std::vector<EntityId> cells;  // the table's ids, ascending: item i is row i
  std::uint32_t population = 0;
  std::int64_t food_pool = 0;
  std::int64_t crowding_cost = 0;
  bool night = false;

  // The place of a cell in `cells`, or cells.size() for one not listed.
  [[nodiscard]] std::size_t listed_position(EntityId id) const {
    const auto it = std::lower_bound(cells.begin(), cells.end(), id);
    return it != cells.end() && *it == id ? static_cast<std::size_t>(it - cells.begin())
                                          : cells.size();
  }
};

// Search indexes over the same data the tick reads, built at its start and
// kept true by the per-cell updates as cells move and eat.
struct TickIndexes {
  // Resource points keep their places while cells move, and are filed by
  // kind, since a cell eats only some kinds: item i of grids[k] is resource
  // point points[k][i] (ascending).
  struct FoodByKind {
    std::array<std::vector<std::uint32_t>, genome::RESOURCE_NAMES.size()> points;
    std::array<DishGrid, genome::RESOURCE_NAMES.size()> grids;
  };
  // When the points are few and all on the dish (all_on_dish), all of them
  // in their order, each with its kind as a bit while it has food left, so
  // that one pass finds the nearest point of any kinds; empty otherwise.
  struct FewFood {
    bool all_on_dish = false;
    std::vector<std::int32_t> xs;
    std::vector<std::int32_t> ys;
    std::vector<std::uint32_t> kind_bits;
  };
  FewFood few_food;
  void note_eaten_up(std::size_t point) {
    if (point < few_food.kind_bits.size()) few_food.kind_bits[point] = 0;
  }
  // Filed by the first search that the few-food scan does not answer, if
  // any: the points do not move while cells update, so the grids are the
  // same whenever they are built.
  [[nodiscard]] const FoodByKind& food_by_kind(const std::vector<ResourcePoint>& points);
  std::optional<FoodByKind> filed_food;
  // Cells (items: indices into TickValues::cells), re-filed by their update
  // as they move.
  DishGrid crowd;
};

struct Birth {
  EntityId child = 0;
  genome::Genome genome;
  Vec2i parent_position;
  EntityId parent = 0;
};

// Filled by the per-cell update and acted on once every cell has moved.
struct TickOutcome {
  std::vector<EntityId> deaths;  // ascending: cells are updated in id order
  std::vector<Birth> births;
};

// Phases of step, in the order step runs them (species assignment, between
// create_newborns and record_births, is CellWorld::assign_species).
[[nodiscard]] TickValues capture_tick_values(const CellWorld& world, std::uint64_t tick);
[[nodiscard]] TickIndexes build_tick_indexes(const CellWorld& world);
void exchange_genes(CellWorld& world, const TickValues& values, const TickIndexes& indexes);
// `listed`: the cell's place in values.cells.
void update_cell(CellWorld& world, const TickValues& values, TickIndexes& indexes,
                 TickOutcome& outcome, std::size_t listed);
void dawn_check(CellWorld& world, const TickValues& values, const TickOutcome& outcome);
void remove_dead(CellWorld& world, const TickOutcome& outcome);
// Moves each birth's genome into the world.
void create_newborns(CellWorld& world, TickOutcome& outcome, std::uint64_t tick);
void record_births(CellWorld& world, const TickOutcome& outcome, std::uint64_t tick);
void cap_population(CellWorld& world);
void regrow_food(std::vector<ResourcePoint>& points);
void pass_on_pilot(CellWorld& world);

// Removes every entry of each cell and leaves a corpse where it stood, the
// corpses in the order of `ids` (each id at most once).
void remove_cells(CellWorld& world, std::span<const EntityId> ids);

// What a cell makes of its genome and its surroundings in this tick.
// Neighbours from which a cell is crowded: it steers away and, unless
// piloted, takes a longer step.
inline constexpr std::uint32_t CROWD_THRESHOLD = 3;

struct Perception {
  genome::Phenotype phenotype;
  std::int64_t uptake_sum = 0;
  std::int64_t expression_load = 0;
  std::optional<std::size_t> food_target;  // index into resource_points
  bool sheltered_now = false;
  std::uint32_t crowd_count = 0;
  Vec2i direction;
  bool piloted = false;
};

// The kept expression of a row, made afresh from its genome unless it is
// current.
ExpressedGenome& current_or_new_expression(CellWorld& world, std::size_t row);

// What the cell of row `listed` senses from `position`, with `expression`
// (the row's current one): food, shelters and neighbours, and the direction
// it chooses. Changes nothing in the world; the expression keeps the uptake
// it sums, and the indexes the food grids a search may file.
Perception perceive(const CellWorld& world, const TickValues& values, TickIndexes& indexes,
                    std::size_t listed, Vec2i position, ExpressedGenome& expression);

struct Motion {
  Vec2i velocity;
  Vec2i position;
  friend constexpr bool operator==(const Motion&, const Motion&) = default;
};

// crowd_boost: a crowded cell that is not piloted takes three times the step.
[[nodiscard]] Motion locomote(Vec2i position, Vec2i velocity, Vec2i direction, std::int32_t speed,
                              std::int64_t surplus, bool crowd_boost);

// Floor square root.
[[nodiscard]] std::uint64_t integer_sqrt(std::uint64_t n);

// Eats from the cell's food target if it was within reach before the move;
// returns the energy gained.
std::int64_t bite(ResourcePoint& point, Vec2i position_before_move);

struct BudgetTerms {
  std::int64_t uptake_sum = 0;
  std::int64_t expression_load = 0;
  std::int64_t bite_gain = 0;
  std::int64_t crowding_cost = 0;
  std::int64_t hazard = 0;
  bool sheltered_now = false;
};

struct EnergyBalance {
  std::int64_t energy = 0;
  std::int64_t surplus = 0;
  friend constexpr bool operator==(const EnergyBalance&, const EnergyBalance&) = default;
};

// Exact: no term can overflow, whatever the hazard.
[[nodiscard]] WideInt net_energy_change(const BudgetTerms& terms,
                                        const genome::Phenotype& phenotype);

// Diverts part of a gain into the decaying surplus and books the rest; the
// stored values saturate to the 64-bit range.
[[nodiscard]] EnergyBalance settle_energy(std::int64_t energy, std::int64_t surplus, WideInt net,
                                          std::int32_t temperature_sense);

}  // namespace tavimor::world::cell_stage
