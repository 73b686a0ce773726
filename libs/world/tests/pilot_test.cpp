#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/tick_phases.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor;
using namespace tavimor::world::cell_stage;
using namespace tavimor::world::testing;

TEST(WorldPilot, SteeringQuantizesTheVectorAndZeroMeansIdle) {
  CellWorld w = empty_dish();
  w.set_pilot_intent(100, 1);
  EXPECT_FALSE(w.has_pilot());  // no pilot: nothing changes

  w.pilot_intent.kind = PilotIntent::Kind::Idle;
  struct Case {
    std::int32_t dx, dy;
    PilotIntent expected;
  };
  constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
  // Direction counts, not size: the results fit a vector scaled to length 8 and rounded per axis,
  // so (100, 1) gives (8, 0) and (1, 1) gives 8 / sqrt(2) = 5.66, hence 6. The last case uses the
  // lowest 32-bit value, whose negation and square both overflow 32 bits.
  for (const Case c :
       {Case{100, 1, {PilotIntent::Kind::Move, 8, 0}}, Case{1, 1, {PilotIntent::Kind::Move, 6, 6}},
        Case{-big - 1, big, {PilotIntent::Kind::Move, -6, 6}}}) {
    w.set_pilot_intent(c.dx, c.dy);
    EXPECT_EQ(w.pilot_intent, c.expected) << c.dx << "," << c.dy;
  }
  w.set_pilot_intent(0, 0);
  EXPECT_EQ(w.pilot_intent.kind, PilotIntent::Kind::Idle);
}

// Lineage 0 -> 1 -> 2 and 0 -> 3, with 3 born after 2; only the ids in
// `living` have cells.
CellWorld family(std::initializer_list<EntityId> living) {
  CellWorld w = empty_dish();
  w.ancestry = {
      {std::nullopt, 0, 1, 0}, {0, 1, 1, 5}, {1, 2, 1, 9}, {0, 3, 1, 12}, {std::nullopt, 4, 1, 0}};
  w.next_id = 5;
  for (const EntityId id : living) {
    CellHot hot;
    hot.energy = 100;
    w.cells.insert(id, hot, {}, {});
  }
  w.pilot_id = 0;
  w.pilot_intent = {PilotIntent::Kind::Move, 8, 0};
  return w;
}

TEST(WorldPilot, ADeadPilotPassesToItsYoungestLivingDescendantThroughDeadAncestors) {
  CellWorld w = family({2, 4});
  pass_on_pilot(w);
  EXPECT_EQ(w.pilot_id, 2u);
  EXPECT_EQ(w.pilot_intent.kind, PilotIntent::Kind::Idle);

  // Both children of 0 live; 3, born at tick 12, wins over 1, born at tick 5.
  w = family({1, 3});
  pass_on_pilot(w);
  EXPECT_EQ(w.pilot_id, 3u);

  w = family({4});
  pass_on_pilot(w);
  EXPECT_FALSE(w.has_pilot());
  w.set_pilot_intent(5, 5);
  EXPECT_FALSE(w.has_pilot());
}

TEST(WorldPilot, ALivingPilotKeepsItsPlace) {
  CellWorld w = family({0, 3});
  pass_on_pilot(w);
  EXPECT_EQ(w.pilot_id, 0u);
  EXPECT_EQ(w.pilot_intent, (PilotIntent{PilotIntent::Kind::Move, 8, 0}));
}

TEST(WorldPilot, DesignationPicksTheCellNearestToFoodLeft) {
  CellWorld w = empty_dish();
  EXPECT_EQ(designate_pilot(w), std::nullopt);
  EXPECT_FALSE(w.has_pilot());

  // Cell 0 sits on a point with nothing left, which must not attract the choice. Cells 1 and 2 are
  // both 100 away from the full point on each axis.
  add_cell_at(w, {100, 100});
  add_cell_at(w, {900, 900});
  add_cell_at(w, {1100, 1100});
  w.resource_points = {{1000, 1000, 500, genome::ResourceType::Sugar, true},
                       {100, 100, 0, genome::ResourceType::Sugar, true}};
  EXPECT_EQ(designate_pilot(w), std::optional<EntityId>(1));  // ties with 2: the lower id
  EXPECT_EQ(w.pilot_id, 1u);
  EXPECT_EQ(w.pilot_intent.kind, PilotIntent::Kind::Idle);

  w.resource_points[0].amount = 0;
  EXPECT_EQ(designate_pilot(w), std::optional<EntityId>(0));  // no food anywhere: lowest id
}

}  // namespace
