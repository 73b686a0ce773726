#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/tick_phases.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor::world::cell_stage;
using namespace tavimor::world::testing;

TEST(WorldClock, DaytimeRunsFromHourSixToSeventeen) {
  struct Case {
    std::uint64_t tick;
    bool night;
  };
  for (const Case c :
       {Case{0, true}, Case{107999, true}, Case{108000, false}, Case{323999, false},
        Case{324000, true}, Case{431999, true}, Case{432000, true}, Case{540000, false}}) {
    EXPECT_EQ(is_night(c.tick), c.night) << c.tick;
  }
  CellWorld w = empty_dish();
  EXPECT_FALSE(w.is_daytime());
  w.tick = 108000;
  EXPECT_TRUE(w.is_daytime());
}

TEST(WorldClock, DawnIsTheFirstTickOfHourSixOfEveryDay) {
  // Later dawns are 108000 plus whole days: 432000 + 108000 = 540000, and 864000 + 108000 =
  // 972000.
  for (const std::uint64_t t : {108000u, 540000u, 972000u}) EXPECT_TRUE(is_dawn(t)) << t;
  for (const std::uint64_t t : {0u, 107999u, 108001u, 432000u, 539999u})
    EXPECT_FALSE(is_dawn(t)) << t;
}

TEST(WorldClock, FoodPoolShrinksWithThePopulation) {
  struct Case {
    std::uint32_t population;
    std::int64_t pool;
  };
  // The values fit 1000 - 1000 x population / 300 with the division rounded down: 1 takes away 3,
  // 299 takes away 996. From 300 on the pool stays at 0 instead of going negative, even for the
  // largest 32-bit population.
  for (const Case c : {Case{0, 1000}, Case{1, 997}, Case{299, 4}, Case{300, 0}, Case{400, 0},
                       Case{4294967295u, 0}}) {
    EXPECT_EQ(food_pool(c.population), c.pool) << c.population;
  }
  CellWorld w = empty_dish();
  EXPECT_EQ(w.resource_pool(), 1000);
  add_cell_at(w, {10, 10});
  EXPECT_EQ(w.resource_pool(), 997);
}

TEST(WorldTick, AnEmptyWorldStillKeepsTimeRegrowsFoodAndDropsAMissingPilot) {
  CellWorld w = empty_dish();
  w.resource_points = {{0, 0, 500, tavimor::genome::ResourceType::Iron, true},
                       {5, 5, 15, tavimor::genome::ResourceType::Ammonia, false},
                       {9, 9, 400, tavimor::genome::ResourceType::Ammonia, false}};
  w.pilot_id = 3;
  w.pilot_intent.kind = PilotIntent::Kind::Idle;
  w.step();
  EXPECT_EQ(w.tick, 1u);
  EXPECT_FALSE(w.has_pilot());
  ASSERT_EQ(w.resource_points.size(), 3u);
  EXPECT_EQ(w.resource_points[0].amount, 520);
  EXPECT_EQ(w.resource_points[1].amount, 5);
  EXPECT_EQ(w.resource_points[2].amount, 390);
  w.step();
  ASSERT_EQ(w.resource_points.size(), 2u);
  EXPECT_EQ(w.resource_points[1].amount, 380);
  EXPECT_EQ(w.resource_pool(), 1000);
}

TEST(WorldTick, RenewablePointsCapAtFullAndCorpsesDecayAndGo) {
  using tavimor::genome::ResourceType;
  std::vector<ResourcePoint> points = {
      {1, 0, 990, ResourceType::Sugar, true},   {2, 0, 1000, ResourceType::Sugar, true},
      {3, 0, 10, ResourceType::Ammonia, false}, {4, 0, 0, ResourceType::Light, true},
      {5, 0, 11, ResourceType::Ammonia, false}, {6, 0, 3, ResourceType::Ammonia, false}};
  // 990 stops at 1000, not 1010. Corpses at 10 and 3 reach zero or below and go, while the empty
  // renewable point stays and grows to 20. Survivors keep their order, which the index checks
  // below rely on.
  regrow_food(points);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[0].amount, 1000);
  EXPECT_EQ(points[1].amount, 1000);
  EXPECT_EQ(points[2].x, 4);
  EXPECT_EQ(points[2].amount, 20);
  EXPECT_EQ(points[3].x, 5);
  EXPECT_EQ(points[3].amount, 1);
}

// A cell that starves in its own update still crowds the cells updated after
// it in the same tick, and is gone, leaving a corpse, once the deaths are removed.
TEST(WorldTick, CellsDyingInTheirUpdateStayVisibleUntilTheDeathsPhase) {
  CellWorld w = empty_dish();
  const EntityId starving = add_cell_at(w, {500, 500}, 5);
  add_cell_at(w, {500, 500});
  add_cell_at(w, {500, 500});
  const EntityId last = add_cell_at(w, {500, 500});
  const TickValues values = capture_tick_values(w, 1);
  TickIndexes indexes = build_tick_indexes(w);
  TickOutcome outcome;
  update_cell(w, values, indexes, outcome, values.listed_position(starving));
  EXPECT_EQ(outcome.deaths, std::vector<EntityId>{starving});
  const Vec2i moved_to = hot_row(w, starving).position;
  EXPECT_EQ(
      perceive_row(w, values, indexes, values.listed_position(last), hot_row(w, last).position)
          .crowd_count,
      3u);
  remove_dead(w, outcome);
  EXPECT_FALSE(w.cells.contains(starving));
  EXPECT_FALSE(w.alive.contains(starving));
  ASSERT_EQ(w.resource_points.size(), 1u);
  EXPECT_EQ(w.resource_points[0], (ResourcePoint{moved_to.x, moved_to.y, 400,
                                                 tavimor::genome::ResourceType::Ammonia, false}));
}

TEST(WorldTickDeathTest, AnUpdateOfARowThatIsNotTheListedCellStopsTheTick) {
  CellWorld w = empty_dish();
  const EntityId first = add_cell_at(w, {10, 10});
  add_cell_at(w, {20, 20});
  const TickValues values = capture_tick_values(w, 1);
  TickIndexes indexes = build_tick_indexes(w);
  const std::array<EntityId, 1> gone = {first};
  w.cells.erase(gone);
  TickOutcome outcome;
  EXPECT_DEATH(update_cell(w, values, indexes, outcome, 0), "rows are the listed cells");
}

// The second of two cells next to a small food point finds it already eaten.
TEST(WorldTick, LaterCellsFindTheFoodEarlierCellsAte) {
  CellWorld w = empty_dish();
  w.resource_points = {{1000, 1000, 100, tavimor::genome::ResourceType::Sugar, true}};
  CellSpec spec;
  spec.genome = genome_of({sugar_enzyme()});
  spec.position = {1000, 1010};
  const EntityId first = add_cell(w, spec);
  spec.position = {1010, 1000};
  const EntityId second = add_cell(w, spec);
  w.step();
  EXPECT_EQ(hot_row(w, first).energy - hot_row(w, second).energy, 1);
  EXPECT_EQ(w.resource_points[0].amount, 20);
}

// A point eaten up in the tick is passed over for the next one.
TEST(WorldTick, LaterCellsLookPastAPointEarlierCellsAteUp) {
  CellWorld w = empty_dish();
  w.resource_points = {{1000, 1000, 100, tavimor::genome::ResourceType::Sugar, true},
                       {1000, 1200, 500, tavimor::genome::ResourceType::Sugar, true}};
  CellSpec spec;
  spec.genome = genome_of({sugar_enzyme()});
  spec.position = {1000, 1010};
  add_cell(w, spec);
  spec.position = {1010, 1000};
  add_cell(w, spec);
  const TickValues values = capture_tick_values(w, 1);
  TickIndexes indexes = build_tick_indexes(w);
  TickOutcome outcome;
  update_cell(w, values, indexes, outcome, 0);
  ASSERT_EQ(w.resource_points[0].amount, 0);
  const Perception seen = perceive_row(w, values, indexes, 1, spec.position);
  EXPECT_EQ(seen.food_target, std::optional<std::size_t>(1));
}

}  // namespace
