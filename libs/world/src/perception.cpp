// Perception and steering: a cell takes its kept expression, looks for food,
// shelter and neighbours, and picks one of the 16 directions.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "expression_cache.hpp"
#include "streams.hpp"
#include "tavimor/world/dish_scans.hpp"
#include "tavimor/world/geometry.hpp"
#include "tavimor/world/tick_phases.hpp"

namespace tavimor::world::cell_stage {

namespace {

using genome::ResourceType;

constexpr std::int64_t SHELTER_RADIUS = 70;
constexpr std::int64_t BASE_SENSE_RADIUS = 400;
constexpr std::int64_t BASE_CROWD_RADIUS = 220;
constexpr std::uint32_t ROLL_SIDES = 5;
constexpr std::uint32_t ROLL_SUCCESSES = 4;
constexpr auto LIGHT = static_cast<std::uint8_t>(ResourceType::Light);

// The few-food scan checks no key: the longest distance on the dish fits
// beside the number of any of the few points.
static_assert(dish_scans::keys_fit(dish_scans::key_radius(dish_scans::MAX_SQUARED_DISTANCE_ON_DISH),
                                   dish_scans::item_bits(DishGrid::SCAN_ALL_UP_TO)));

// The nearest point with food left of a kind the cell eats (light only by
// day), the lowest index among equally near ones: the nearest of each
// edible kind, then the nearest of those.
std::optional<std::size_t> find_food_target(const std::vector<ResourcePoint>& points, bool night,
                                            TickIndexes& indexes, KindSet edible, Vec2i position,
                                            std::int64_t radius) {
  constexpr std::size_t NO_POINT = DishGrid::NO_ITEM;
  const TickIndexes::FewFood& few = indexes.few_food;
  if (dish_scans::scans_apply(position, few.all_on_dish)) {
    // Few points: one pass finds the nearest of an edible kind with food
    // left (the amount is checked again, and the search by kind below
    // answers if it does not hold).
    const std::uint32_t kinds = night ? edible & ~std::uint32_t{kind_bit(LIGHT)} : edible;
    const std::uint32_t bits = dish_scans::item_bits(few.xs.size());
    const std::size_t index = dish_scans::item_of(
        dish_scans::least_distance_key_of_kinds(position, dish_scans::key_radius(square(radius)),
                                                bits, few.xs.data(), few.ys.data(),
                                                few.kind_bits.data(), few.xs.size(), kinds),
        bits);
    if (index == NO_POINT) return std::nullopt;
    if (points[index].amount > 0) return index;
  }
  std::size_t best = NO_POINT;  // no optional in the loop: see DishGrid::NO_ITEM
  std::int64_t best_distance = 0;
  const TickIndexes::FoodByKind& food = indexes.food_by_kind(points);
  for (std::size_t kind = 0; kind < food.grids.size(); ++kind) {
    if ((edible & kind_bit(static_cast<std::uint8_t>(kind))) == 0) continue;
    if (night && kind == LIGHT) continue;
    const std::vector<std::uint32_t>& filed = food.points[kind];
    const std::size_t item = food.grids[kind].nearest(
        position, radius, [&](std::size_t i) { return points[filed[i]].amount > 0; });
    if (item == DishGrid::NO_ITEM) continue;
    const std::size_t index = filed[item];
    const std::int64_t d = squared_distance(position, {points[index].x, points[index].y});
    if (best == NO_POINT || d < best_distance || (d == best_distance && index < best)) {
      best = index;
      best_distance = d;
    }
  }
  return best == NO_POINT ? std::nullopt : std::optional<std::size_t>(best);
}

// The nearest shelter at any distance, earlier ones winning ties: within any
// radius, the nearest shelter is this one or none.
struct NearestShelter {
  std::size_t index = 0;
  std::int64_t squared_distance = 0;
  [[nodiscard]] std::optional<std::size_t> within(std::int64_t radius) const {
    // The edge belongs to the radius: with a radius of 70, a squared distance of 4900 is within
    // and 4901 is not.
    return squared_distance <= square(radius) ? std::optional<std::size_t>(index) : std::nullopt;
  }
};

// The best so far is kept in plain values, selected without a branch: an
// optional tested and rewritten on every shelter stalled the loop.
std::optional<NearestShelter> nearest_shelter(const std::vector<Vec2i>& shelters, Vec2i position) {
  if (shelters.empty()) return std::nullopt;
  std::size_t best = 0;
  std::int64_t best_distance = squared_distance(position, shelters[0]);
  for (std::size_t i = 1; i < shelters.size(); ++i) {
    const std::int64_t d = squared_distance(position, shelters[i]);
    const bool nearer = d < best_distance;
    best = nearer ? i : best;
    best_distance = nearer ? d : best_distance;
  }
  return NearestShelter{best, best_distance};
}

// The repulsion sums the offsets from each neighbour to the cell, so it points away from them. For
// a cell at (100, 50), a neighbour at (90, 50) adds (10, 0), a push to the right.
struct Crowd {
  std::uint32_t count = 0;
  std::int64_t repulsion_x = 0;
  std::int64_t repulsion_y = 0;
};

// Adds the neighbours among `count` positions that lie within the squared
// radius, the origin itself among them, without a branch on the distance.
void add_neighbours(Crowd& crowd, Vec2i origin, std::int64_t limit, const std::int32_t* xs,
                    const std::int32_t* ys, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::int64_t dx = static_cast<std::int64_t>(origin.x) - xs[k];
    const std::int64_t dy = static_cast<std::int64_t>(origin.y) - ys[k];
    // The comparison gives 1 or 0, and its negation a mask of all ones or all zeros. The mask
    // keeps or clears the offsets below, and subtracting it from the unsigned count adds 1 or
    // nothing.
    const std::int64_t in = -static_cast<std::int64_t>(dx * dx + dy * dy <= limit);
    crowd.count -= static_cast<std::uint32_t>(in);
    crowd.repulsion_x += dx & in;
    crowd.repulsion_y += dy & in;
  }
}

// Neighbours are read where they stand now in the tick's crowd grid: cells
// updated earlier in this tick have already moved, and the grid follows them.
// `self`: the cell's place in TickValues::cells. The cell's own position is
// counted with the others and its share taken out after (the sums do not
// depend on order).
Crowd sense_crowd(const DishGrid& grid, std::size_t self, Vec2i position, std::int64_t radius) {
  Crowd crowd;
  const std::int64_t limit = square(radius);
  const bool narrow = dish_scans::scans_apply(position, grid.all_on_dish()) && radius <= DISH_SIZE;
  grid.for_each_run_near(
      position, radius, [&](const std::int32_t* xs, const std::int32_t* ys, std::size_t count) {
        if (narrow && count <= dish_scans::MAX_RUN) {
          const dish_scans::Neighbours found =
              dish_scans::neighbours(position, static_cast<std::int32_t>(limit), xs, ys, count);
          crowd.count += static_cast<std::uint32_t>(found.count);
          crowd.repulsion_x += found.sum_x;
          crowd.repulsion_y += found.sum_y;
        } else {
          add_neighbours(crowd, position, limit, xs, ys, count);
        }
      });
  if (const std::optional<Vec2i> own = grid.position(self)) {
    if (squared_distance(position, *own) <= limit) {
      crowd.count -= 1;
      crowd.repulsion_x -= static_cast<std::int64_t>(position.x) - own->x;
      crowd.repulsion_y -= static_cast<std::int64_t>(position.y) - own->y;
    }
  }
  return crowd;
}

// The purpose asks for a separate stream for the shelter roll and the food roll of one cell in one
// tick.
bool roll_heading(const CellWorld& world, std::uint64_t tick, EntityId id,
                  streams::Purpose purpose) {
  return streams::tick_stream(world, tick, id, 0, purpose).below(ROLL_SIDES) < ROLL_SUCCESSES;
}

// The mask keeps the low four bits, so the index is 0 to 15 and needs no range check.
std::size_t wander_index(const CellWorld& world, std::uint64_t tick, EntityId id) {
  return streams::tick_stream(world, tick, id, 0, streams::WANDER).next_u32() & 15u;
}

// Widened before subtracting, so the difference cannot overflow 32 bits. A cell exactly on its
// target passes (0, 0) and still gets a direction from quantize.
Vec2i toward(Vec2i target, Vec2i from) {
  return quantize(static_cast<std::int64_t>(target.x) - from.x,
                  static_cast<std::int64_t>(target.y) - from.y);
}

// Without a Move intent the direction is (0, 0): locomote then adds no step and the cell coasts on
// its damped velocity.
Vec2i pilot_direction(const PilotIntent& intent) {
  return intent.kind == PilotIntent::Kind::Move ? Vec2i{intent.dx, intent.dy} : Vec2i{};
}

// The best of directions First..First+Count-1 for quantize: the best of each
// half, the later half winning unless it scores lower. A tree of choices
// without branches, where a running maximum would chain 16 hard-to-predict
// branches; with the directions known the scores take no multiplication.
struct ScoredDirection {
  std::int64_t score;
  std::size_t index;
};

template <std::size_t First, std::size_t Count>
ScoredDirection best_direction(std::int64_t x, std::int64_t y) {
  if constexpr (Count == 1) {
    return {x * MOVE_DIRECTIONS[First].x + y * MOVE_DIRECTIONS[First].y, First};
  } else {
    const ScoredDirection earlier = best_direction<First, Count / 2>(x, y);
    const ScoredDirection later = best_direction<First + Count / 2, Count / 2>(x, y);
    // The index by a mask: as a select, the compiler made a branch of it.
    const std::size_t take_later = 0 - static_cast<std::size_t>(later.score >= earlier.score);
    return {std::max(earlier.score, later.score),
            earlier.index ^ ((earlier.index ^ later.index) & take_later)};
  }
}

}  // namespace

// Off the axes, a direction outside the quadrant of (x, y) scores less than
// its mirror image inside it, so the best is one of the five there: those of
// the first quadrant scored with |x| and |y|, each keyed by its score and its
// rank among the quadrant's directions, the higher index ranking higher. On
// an axis the direction along it beats every other outright, and is among
// those five; only the zero vector, where all sixteen tie, takes the full
// comparison. Axis vectors are common among the pushes of crowds (a fifth of
// them in a day's run), and the full comparison costs more than the fold.
Vec2i quantize(std::int64_t x, std::int64_t y) {
  // Below this the keys, 8 times a score plus a rank, fit in 64 bits.
  constexpr std::int64_t FOLDABLE = std::int64_t{1} << 40;
  if ((x == 0 && y == 0) || x <= -FOLDABLE || x >= FOLDABLE || y <= -FOLDABLE || y >= FOLDABLE) {
    return MOVE_DIRECTIONS[best_direction<0, MOVE_DIRECTIONS.size()>(x, y).index];
  }
  const std::int64_t ax = x < 0 ? -x : x;
  const std::int64_t ay = y < 0 ? -y : y;
  const std::size_t quadrant = (x < 0 ? 2u : 0u) | (y < 0 ? 1u : 0u);
  // Per quadrant (+ +, + -, - +, - -): the rank of each first-quadrant
  // direction (8, 0), (7, 3), (6, 6), (3, 7), (0, 8) as mirrored there, and
  // the index of the direction of each rank.
  static constexpr std::array<std::array<std::int64_t, 5>, 4> RANK = {
      {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}, {1, 2, 3, 4, 0}}};
  static constexpr std::array<std::array<std::uint8_t, 5>, 4> INDEX_OF_RANK = {
      {{4, 5, 6, 7, 8}, {0, 1, 2, 3, 4}, {8, 9, 10, 11, 12}, {0, 12, 13, 14, 15}}};
  const std::array<std::int64_t, 5>& rank = RANK[quadrant];
  const std::int64_t k0 = (8 * ax) * 8 + rank[0];
  const std::int64_t k1 = (7 * ax + 3 * ay) * 8 + rank[1];
  const std::int64_t k2 = (6 * ax + 6 * ay) * 8 + rank[2];
  const std::int64_t k3 = (3 * ax + 7 * ay) * 8 + rank[3];
  const std::int64_t k4 = (8 * ay) * 8 + rank[4];
  const std::int64_t best = std::max(std::max(std::max(k0, k1), std::max(k2, k3)), k4);
  return MOVE_DIRECTIONS[INDEX_OF_RANK[quadrant][static_cast<std::size_t>(best & 7)]];
}

// Built whole at the end, field by field: zeroing it first, as a
// default-constructed Perception filled in place would be, costs more than
// any of its fields.
Perception perceive(const CellWorld& world, const TickValues& values, TickIndexes& indexes,
                    std::size_t listed, Vec2i position, ExpressedGenome& expression) {
  const EntityId id = values.cells[listed];
  const genome::Phenotype& phenotype = expression.phenotype;

  const std::int64_t sense_radius = BASE_SENSE_RADIUS + phenotype.vision / 2;
  const std::int64_t food_radius = sense_radius + phenotype.smell;
  const std::int64_t crowd_radius = BASE_CROWD_RADIUS + phenotype.hearing / 4;

  const std::optional<std::size_t> food_target = find_food_target(
      world.resource_points, values.night, indexes, expression.edible_kinds, position, food_radius);

  const std::optional<NearestShelter> shelter = nearest_shelter(world.shelter_points, position);
  const bool sheltered_now = shelter && shelter->within(SHELTER_RADIUS);
  const std::optional<std::size_t> shelter_target =
      shelter ? shelter->within(sense_radius) : std::nullopt;
  const bool seeks_shelter =
      !sheltered_now && (values.night || world.hazard > 0) && shelter_target.has_value();

  const Crowd crowd = sense_crowd(indexes.crowd, listed, position, crowd_radius);

  const bool piloted = world.has_pilot() && world.pilot_id == id;
  Vec2i direction;
  if (piloted) {
    direction = pilot_direction(world.pilot_intent);
  } else if (crowd.count >= CROWD_THRESHOLD) {
    direction = quantize(crowd.repulsion_x, crowd.repulsion_y);
  } else if (seeks_shelter && roll_heading(world, values.tick, id, streams::SHELTER_ROLL)) {
    direction = toward(world.shelter_points[*shelter_target], position);
  } else if (food_target && roll_heading(world, values.tick, id, streams::FOOD_ROLL)) {
    const ResourcePoint& food = world.resource_points[*food_target];
    direction = toward({food.x, food.y}, position);
  } else {
    direction = MOVE_DIRECTIONS[wander_index(world, values.tick, id)];
  }
  return Perception{phenotype,
                    uptake_sum(expression, values.food_pool),
                    expression.expression_load,
                    food_target,
                    sheltered_now,
                    crowd.count,
                    direction,
                    piloted};
}

}  // namespace tavimor::world::cell_stage
