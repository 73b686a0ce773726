#include <gtest/gtest.h>

#include <cstdint>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/tick_phases.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor;
using namespace tavimor::world::cell_stage;
using namespace tavimor::world::testing;
using genome::ResourceType;

TEST(WorldSteering, QuantizeTakesTheLargestDotProductAndTheHighestIndexOnTies) {
  struct Case {
    std::int64_t x, y;
    Vec2i expected;
  };
  for (const Case c :
       {Case{1, 0, {8, 0}}, Case{1, 1, {6, 6}}, Case{3, 1, {6, 6}}, Case{0, 0, {-3, -7}},
        Case{0, -5, {0, -8}}, Case{-1, 0, {-8, 0}}, Case{0, 1, {0, 8}}, Case{-2000, 1, {-8, 0}}}) {
    EXPECT_EQ(quantize(c.x, c.y), c.expected) << c.x << "," << c.y;
  }
  // Over squares of vectors, many of them at ties, small and up to 2^50
  // long: no direction scores more, and none after it scores as much.
  for (const std::int64_t scale :
       {std::int64_t{1}, (std::int64_t{1} << 34) + 1, std::int64_t{1} << 44}) {
    for (std::int64_t i = -40; i <= 40; ++i) {
      for (std::int64_t j = -40; j <= 40; ++j) {
        const std::int64_t x = i * 7 * scale;
        const std::int64_t y = j * 3 * scale;
        const Vec2i e = quantize(x, y);
        const std::int64_t best = x * e.x + y * e.y;
        bool after = false;
        for (const Vec2i d : MOVE_DIRECTIONS) {
          const std::int64_t score = x * d.x + y * d.y;
          EXPECT_TRUE(score < best || (score == best && !after)) << x << "," << y;
          after = after || d == e;
        }
      }
    }
  }
}

struct Scene {
  CellWorld world = empty_dish();
  EntityId cell = 0;
  std::uint64_t tick = 1;

  Perception look() {
    const TickValues values = capture_tick_values(world, tick);
    TickIndexes indexes = build_tick_indexes(world);
    return perceive_row(world, values, indexes, values.listed_position(cell),
                        hot_row(world, cell).position);
  }

  // The heading rolls and the wander draw, from the cell's own streams.
  bool rolled(std::uint32_t purpose) const {
    // below(5) gives 0 to 4, so four outcomes in five mean the cell follows its target and the
    // fifth that it wanders.
    return world.rng.split({TEST_SEED, tick, cell, 0, purpose}).below(5) < 4;
  }
  Vec2i wander() const {
    // The low four bits pick one of sixteen directions.
    return MOVE_DIRECTIONS[world.rng.split({TEST_SEED, tick, cell, 0, 194}).next_u32() & 15u];
  }
};

// These purpose numbers must match the ones the cell's decision draws with, or the tests would
// predict from an unrelated roll.
constexpr std::uint32_t FOOD_ROLL = 197;
constexpr std::uint32_t SHELTER_ROLL = 199;

// Builds an otherwise empty dish with one cell carrying the given gene, set to daytime so that
// light counts as food and night does not send the cell to shelter.
Scene eater_at(Vec2i position, genome::Gene gene) {
  Scene scene;
  CellSpec spec;
  spec.position = position;
  spec.genome = genome_of({std::move(gene)});
  scene.cell = add_cell(scene.world, spec);
  scene.tick = 200000;  // daytime
  return scene;
}

TEST(WorldPerception, FoodIsSeenUpToTheFoodRadiusAndOnlyOfAnEdibleKind) {
  Scene scene = eater_at({1000, 1000}, sugar_enzyme());
  // The first point is exactly 400 away and counts; the second, at 401, does not. The iron is
  // nearest, but this cell cannot eat it.
  scene.world.resource_points = {{1400, 1000, 500, ResourceType::Sugar, true},
                                 {1000, 1401, 500, ResourceType::Sugar, true},
                                 {1000, 1001, 500, ResourceType::Iron, true}};
  Perception seen = scene.look();
  EXPECT_EQ(seen.food_target, std::optional<std::size_t>(0));
  EXPECT_EQ(seen.uptake_sum, 997);  // stability 1000 x expression 1000 x pool 997
  // Now both sugar points are at 401, so nothing is left to head for.
  scene.world.resource_points[0].x = 1401;
  EXPECT_EQ(scene.look().food_target, std::nullopt);
}

// Points are searched kind by kind; the nearest of all edible kinds wins, and
// the lower index among equally near ones, whatever their kinds.
TEST(WorldPerception, TheNearestFoodOfAnyEdibleKindWinsLowerIndicesFirst) {
  struct Case {
    std::vector<ResourcePoint> points;
    std::optional<std::size_t> target;
  };
  const std::vector<Case> cases = {
      {{{1000, 1100, 500, ResourceType::Light, true}, {1100, 1000, 500, ResourceType::Sugar, true}},
       0},
      {{{1100, 1000, 500, ResourceType::Sugar, true}, {1000, 1100, 500, ResourceType::Light, true}},
       0},
      {{{1100, 1000, 500, ResourceType::Sugar, true}, {1000, 1099, 500, ResourceType::Light, true}},
       1},
      {{{1000, 1010, 0, ResourceType::Sugar, true}, {1000, 1150, 500, ResourceType::Light, true}},
       1},
      {{{1000, 1001, 500, ResourceType::Iron, true}, {1200, 1000, 500, ResourceType::Sugar, true}},
       1},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    Scene scene = eater_at({1000, 1000}, sugar_enzyme());
    changed_genome(scene.world, scene.cell) = genome_of({sugar_enzyme(1), light_enzyme(2)});
    scene.world.resource_points = cases[c].points;
    EXPECT_EQ(scene.look().food_target, cases[c].target) << c;
  }
}

// The one-pass scan of few points serves cells on the dish; a cell off it,
// or points off it, are searched kind by kind, with the same answer.
TEST(WorldPerception, FoodIsFoundAlikeFromOffTheDishAndAmongPointsOffIt) {
  // With shift 0 only the cell is off the dish; with -1500 the points are too.
  for (const std::int32_t shift : {0, -1500}) {
    Scene scene = eater_at({-100 + shift, 1000}, sugar_enzyme());
    scene.world.resource_points = {{50 + shift, 1000, 500, ResourceType::Sugar, true},
                                   {0 + shift, 1000, 500, ResourceType::Iron, true},
                                   {10 + shift, 1050, 500, ResourceType::Sugar, true}};
    // The sugar at index 2 is about 121 away and the one at index 0 is 150. The iron at 100 is
    // closer than both but not edible.
    EXPECT_EQ(scene.look().food_target, std::optional<std::size_t>(2)) << shift;
  }
}

TEST(WorldPerception, ACellWithoutFeedingProteinsHasNoFoodAndNoUptake) {
  Scene scene = eater_at({1000, 1000}, gene("AUG GCU GCU UAA", "GGCC"));  // Structural
  scene.world.resource_points = {{1000, 1000, 500, ResourceType::Sugar, true}};
  const Perception seen = scene.look();
  // The cell sits right on the sugar, so distance cannot be the reason for finding no food.
  EXPECT_EQ(seen.food_target, std::nullopt);
  EXPECT_EQ(seen.uptake_sum, 0);
  EXPECT_EQ(seen.expression_load, 12000);  // expression 1000 x 12 coding bases
}

// Expression is kept between ticks; a genome that changed since must be read
// afresh, however it changed.
TEST(WorldPerception, AGenomeChangedSinceTheLastLookIsExpressedAfresh) {
  Scene scene = eater_at({1000, 1000}, sugar_enzyme());
  scene.world.resource_points = {{1000, 1010, 500, ResourceType::Sugar, true}};
  ASSERT_EQ(scene.look().food_target, std::optional<std::size_t>(0));
  changed_genome(scene.world, scene.cell) = genome_of({gene("AUG GCU GCU UAA", "GGCC")});
  const Perception seen = scene.look();
  EXPECT_EQ(seen.food_target, std::nullopt);
  EXPECT_EQ(seen.uptake_sum, 0);
  EXPECT_EQ(seen.expression_load, 12000);
}

TEST(WorldPerception, LightPointsFeedOnlyByDay) {
  Scene scene = eater_at({1000, 1000}, light_enzyme());
  scene.world.resource_points = {{1010, 1000, 500, ResourceType::Light, true}};
  EXPECT_EQ(scene.look().food_target, std::optional<std::size_t>(0));
  // This tick falls at night, and the same point is no longer a target.
  scene.tick = 400000;
  EXPECT_EQ(scene.look().food_target, std::nullopt);
}

// Perception tells; the update records the sheltered cell for the dawn.
TEST(WorldPerception, AShelterWithinSeventyUnitsShieldsAndIsRecordedAtNight) {
  struct Case {
    std::int32_t shelter_x;
    bool inside;
  };
  for (const Case c : {Case{1070, true}, Case{1071, false}}) {
    Scene scene = eater_at({1000, 1000}, sugar_enzyme());
    scene.world.shelter_points = {{c.shelter_x, 1000}};
    scene.tick = 10;  // night
    EXPECT_EQ(scene.look().sheltered_now, c.inside) << c.shelter_x;
    EXPECT_TRUE(scene.world.sheltered.empty());
    const TickValues values = capture_tick_values(scene.world, scene.tick);
    TickIndexes indexes = build_tick_indexes(scene.world);
    TickOutcome outcome;
    update_cell(scene.world, values, indexes, outcome, values.listed_position(scene.cell));
    EXPECT_EQ(scene.world.sheltered.contains(scene.cell), c.inside) << c.shelter_x;
  }
}

// Heading for the shelter depends on the cell's own shelter roll, 4 in 5.
TEST(WorldPerception, ExposedCellsHeadForANearbyShelterAtNightOrUnderHazard) {
  // An empty gene gives the cell nothing to feed with, so no food competes with the shelter for
  // its direction.
  Scene scene = eater_at({1000, 1000}, gene("", ""));
  // At 300 the shelter is too far to shield the cell but near enough to be sought.
  scene.world.shelter_points = {{1300, 1000}};
  for (const bool under_hazard : {false, true}) {
    // Each round gives a single reason to seek shelter: night without hazard, then hazard by day.
    scene.tick = under_hazard ? 200000 : 10;
    scene.world.hazard = under_hazard ? 1 : 0;
    EXPECT_EQ(scene.look().direction, (scene.rolled(SHELTER_ROLL) ? Vec2i{8, 0} : scene.wander()));
  }
  // Negative hazard by day: no reason to seek shelter, so the cell wanders.
  scene.tick = 200000;
  scene.world.hazard = -5;
  EXPECT_EQ(scene.look().direction, scene.wander());
}

TEST(WorldPerception, FoodAtTheCellsOwnPositionIsHeadedForAlongTheZeroVector) {
  Scene scene = eater_at({1000, 1000}, sugar_enzyme());
  scene.world.resource_points = {{1000, 1000, 500, ResourceType::Sugar, true}};
  // The offset to the food is 0, 0, which quantize turns into -3, -7, so the cell does not stand
  // still even on top of its food.
  EXPECT_EQ(scene.look().direction, (scene.rolled(FOOD_ROLL) ? Vec2i{-3, -7} : scene.wander()));
}

TEST(WorldPerception, CrowdsRepelButThePilotSteersItsOwnWay) {
  Scene scene = eater_at({1000, 1000}, sugar_enzyme());
  // All three neighbours share the cell's position. Their offsets sum to zero, which again
  // quantizes to -3, -7, and the count of 3 leaves out the cell itself.
  for (int i = 0; i < 3; ++i) add_cell_at(scene.world, {1000, 1000});
  Perception seen = scene.look();
  EXPECT_EQ(seen.crowd_count, 3u);
  EXPECT_EQ(seen.direction, (Vec2i{-3, -7}));
  EXPECT_FALSE(seen.piloted);

  scene.world.pilot_id = scene.cell;
  scene.world.pilot_intent = {PilotIntent::Kind::Idle, 0, 0};
  seen = scene.look();
  EXPECT_TRUE(seen.piloted);
  // The crowd is still there, but an idle pilot stays put instead of being pushed away.
  EXPECT_EQ(seen.direction, (Vec2i{0, 0}));
  scene.world.pilot_intent = {PilotIntent::Kind::Move, 7, 3};
  EXPECT_EQ(scene.look().direction, (Vec2i{7, 3}));
}

TEST(WorldPerception, TheCrowdRadiusIsInclusive) {
  Scene scene = eater_at({1000, 1000}, sugar_enzyme());
  // Neighbours at 220 along either axis are counted; the third, at 221, is not.
  add_cell_at(scene.world, {1220, 1000});
  add_cell_at(scene.world, {1000, 780});
  add_cell_at(scene.world, {1000, 1221});
  EXPECT_EQ(scene.look().crowd_count, 2u);
}

// Off the dish (a hand-built or loaded world) the crowd is summed in wider
// integers than on it; the answer is the same.
TEST(WorldPerception, TheCrowdIsSensedAlikeOnAndOffTheDish) {
  // The last origin lies on the dish but some of its neighbours do not, which mixes both cases.
  for (const Vec2i origin : {Vec2i{1000, 1000}, Vec2i{-500, -500}, Vec2i{1990, 1990}}) {
    Scene scene = eater_at(origin, sugar_enzyme());
    for (const Vec2i offset : {Vec2i{100, 0}, Vec2i{0, 50}, Vec2i{-30, -40}, Vec2i{221, 0}}) {
      add_cell_at(scene.world, {origin.x + offset.x, origin.y + offset.y});
    }
    const Perception seen = scene.look();
    EXPECT_EQ(seen.crowd_count, 3u) << origin.x;
    // The three neighbours in range have offsets summing to 70, 10, and the cell heads the
    // opposite way. The one at 221 adds nothing to the sum or the count.
    EXPECT_EQ(seen.direction, quantize(-70, -10)) << origin.x;
  }
}

}  // namespace
