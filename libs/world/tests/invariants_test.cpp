#include "tavimor/world/invariants.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "tavimor/world/cell_stage.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor::world::cell_stage;
using namespace tavimor::world::testing;

constexpr std::uint64_t DEFAULT_SEED = 0xC0FFEE5EED;

// The default world a few ticks in, every check passed once so the mark holds
// its logs.
struct CheckedWorld {
  CellWorld world{DEFAULT_SEED, 6};
  InvariantMark mark;

  CheckedWorld() {
    // Three steps bring the world to tick 3, the tick that the expected lines name.
    for (int i = 0; i < 3; ++i) {
      world.step();
      // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot
      // be used in a constructor.
      EXPECT_EQ(broken_invariant(world, mark), std::nullopt);
    }
  }
};

// One row of the table: how to damage the world and which rule must be reported. The name becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
struct Fault {
  std::string name;
  std::function<EntityId(CellWorld&)> plant;  // answers the id the line must name
  std::string invariant;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class PlantedFault : public ::testing::TestWithParam<Fault> {};

TEST_P(PlantedFault, IsNamedWithTheTickAndTheId) {
  CheckedWorld checked;
  const Fault& fault = GetParam();
  // The damage comes after the mark was filled, so the next check compares the damaged world with
  // the sound one from the same tick.
  const EntityId id = fault.plant(checked.world);
  EXPECT_EQ(broken_invariant(checked.world, checked.mark),
            "world invariant '" + fault.invariant + "' broken at tick 3, id " + std::to_string(id));
}

EntityId first(const CellWorld& w) { return w.cells.ids().front(); }

INSTANTIATE_TEST_SUITE_P(
    World, PlantedFault,
    ::testing::Values(Fault{"row_without_living_id",
                            [](CellWorld& w) {
                              CellCold cold;
                              cold.species = 1;
                              w.cells.insert(w.next_id, {}, cold, {});
                              return w.next_id;
                            },
                            "the table holds the living ids"},
                      Fault{"living_id_without_row",
                            [](CellWorld& w) {
                              const EntityId id = first(w);
                              const std::array<EntityId, 1> gone = {id};
                              w.cells.erase(gone);
                              return id;
                            },
                            "the table holds the living ids"},
                      Fault{"cell_without_species",
                            [](CellWorld& w) {
                              const EntityId id = first(w);
                              cold_row(w, id).species.reset();
                              return id;
                            },
                            "every cell has a species"},
                      Fault{"ancestry_shrinks",
                            [](CellWorld& w) {
                              AncestryLog shorter;
                              for (std::size_t i = 0; i + 1 < w.ancestry.size(); ++i) {
                                shorter.push_back(w.ancestry[i]);
                              }
                              w.ancestry = shorter;
                              return w.ancestry.back().id;
                            },
                            "the ancestry log only grows"},
                      Fault{"sheltered_unissued_id",
                            [](CellWorld& w) {
                              w.sheltered.insert(w.next_id + 5);
                              return w.next_id + 5;
                            },
                            "sheltered holds only issued ids"},
                      Fault{"dead_pilot",
                            [](CellWorld& w) {
                              w.pilot_intent.kind = PilotIntent::Kind::Idle;
                              w.pilot_id = w.next_id;
                              return w.next_id;
                            },
                            "the pilot is alive or absent"},
                      Fault{"outside_the_dish",
                            [](CellWorld& w) {
                              const EntityId id = first(w);
                              hot_row(w, id).position = Vec2i{DISH_SIZE + 1, 0};
                              return id;
                            },
                            "positions lie in the dish"},
                      Fault{"unissued_species",
                            [](CellWorld& w) {
                              const EntityId id = first(w);
                              cold_row(w, id).species = w.next_species_id;
                              return id;
                            },
                            "species ids are below next_species_id"},
                      Fault{"representative_rewritten",
                            [](CellWorld& w) {
                              Representative& r = w.representatives.front();
                              tavimor::genome::Genome rewritten = r.genome();
                              rewritten.seed ^= 1;
                              r = Representative(r.species(), std::move(rewritten));
                              return r.species();
                            },
                            "representatives are never rewritten"}),
    [](const ::testing::TestParamInfo<Fault>& row) { return row.param.name; });

TEST(Invariants, HoldOverALongRunOfTheDefaultWorld) {
  CellWorld world(DEFAULT_SEED, 6);
  // The mark lives outside the loop, so each tick is compared with what the earlier checks
  // recorded.
  InvariantMark mark;
  for (int i = 0; i < 2000; ++i) {
    world.step();
    ASSERT_EQ(broken_invariant(world, mark), std::nullopt);
  }
}

TEST(Invariants, TooManyCellsNameTheYoungest) {
  CellWorld world = empty_dish();
  EntityId youngest = 0;
  // The <= adds one cell more than the cap: 401 cells with ids 0 to 400. No tick runs, so nothing
  // culls the surplus cell before the check.
  for (std::uint32_t i = 0; i <= POPULATION_CAP; ++i) youngest = add_cell_at(world, Vec2i{10, 10});
  InvariantMark mark;
  EXPECT_EQ(broken_invariant(world, mark),
            "world invariant 'at most 400 cells live' broken at tick 0, id " +
                std::to_string(youngest));
}

TEST(InvariantsDeathTest, ABrokenCheckStopsWithItsLine) {
  CheckedWorld checked;
  checked.world.pilot_intent.kind = PilotIntent::Kind::Idle;
  checked.world.pilot_id = checked.world.next_id;
  const std::string line = "world invariant 'the pilot is alive or absent' broken at tick 3, id " +
                           std::to_string(checked.world.next_id);
  EXPECT_DEATH(check_invariants(checked.world, checked.mark), line);
}

#if TAVIMOR_INVARIANTS
TEST(InvariantsDeathTest, EveryTickIsChecked) {
  CellWorld world(DEFAULT_SEED, 6);
  world.step();
  world.sheltered.insert(world.next_id + 9);
  EXPECT_DEATH(world.step(), "world invariant 'sheltered holds only issued ids' broken at tick 2");
}
#endif

}  // namespace
