#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tavimor/genetics/distance.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor;
using namespace tavimor::world::cell_stage;
using namespace tavimor::world::testing;

// The changed bases come first, as C, and the rest are A. `changed` must not exceed `length`, or
// the unsigned subtraction wraps to a huge count.
genome::Gene run_of(std::uint64_t id, std::size_t changed, std::size_t length) {
  return gene(std::string(changed, 'C') + std::string(length - changed, 'A'), "", id);
}

// A gene of `length` bases with `changed` of them differing from the
// reference, next to a gene the reference lacks: distance (2 x 500 + m) / 3.
genome::Genome reference(std::size_t length) { return genome_of({run_of(1, 0, length)}); }
genome::Genome variant(std::size_t changed, std::size_t length) {
  return genome_of({run_of(1, changed, length), run_of(2, 0, 3)});
}

// With species empty, add_cell writes no entry in w.species, and that absence is what makes the
// cell a candidate.
EntityId add_unassigned(CellWorld& w, genome::Genome g) {
  CellSpec spec;
  spec.genome = std::move(g);
  spec.species = std::nullopt;
  return add_cell(w, spec);
}

TEST(WorldSpecies, DistanceFourHundredFiftyFoundsAndFourHundredFortyNineJoins) {
  struct Case {
    std::size_t changed, length;
    std::int32_t distance;
    bool founds;
  };
  for (const Case c : {Case{7, 20, 450, true}, Case{8, 23, 449, false}}) {
    ASSERT_EQ(genetics::genetic_distance(variant(c.changed, c.length), reference(c.length)),
              c.distance);
    CellWorld w = empty_dish();
    w.representatives = {{1, reference(c.length)}};
    w.next_species_id = 2;
    const EntityId id = add_unassigned(w, variant(c.changed, c.length));
    const std::vector<SpeciationEvent> events = w.assign_species(7);
    if (c.founds) {
      EXPECT_EQ(events, (std::vector<SpeciationEvent>{{1, 7, 2, id}}));
      EXPECT_EQ(cold_row(w, id).species, 2u);
      ASSERT_EQ(w.representatives.size(), 2u);
      EXPECT_EQ(w.representatives[1], (Representative{2, variant(c.changed, c.length)}));
      EXPECT_EQ(w.next_species_id, 3u);
    } else {
      EXPECT_TRUE(events.empty());
      EXPECT_EQ(cold_row(w, id).species, 1u);
      EXPECT_EQ(w.representatives.size(), 1u);
    }
  }
}

TEST(WorldSpecies, EqualDistancesGoToTheOlderSpecies) {
  CellWorld w = empty_dish();
  w.representatives = {{1, reference(20)}, {2, reference(20)}};
  w.next_species_id = 3;
  const EntityId joins = add_unassigned(w, reference(20));
  const EntityId founds = add_unassigned(w, genome_of({run_of(9, 0, 20)}));
  EXPECT_EQ(w.assign_species(4), (std::vector<SpeciationEvent>{{1, 4, 3, founds}}));
  EXPECT_EQ(cold_row(w, joins).species, 1u);
}

TEST(WorldSpecies, ASpeciesFoundedInACallIsAlreadyARepresentativeForLaterCandidates) {
  CellWorld w = empty_dish();
  w.representatives = {{1, reference(20)}};
  w.next_species_id = 2;
  const EntityId first = add_unassigned(w, genome_of({run_of(9, 0, 20)}));
  const EntityId second = add_unassigned(w, genome_of({run_of(9, 1, 20)}));
  EXPECT_EQ(w.assign_species(5), (std::vector<SpeciationEvent>{{1, 5, 2, first}}));
  EXPECT_EQ(cold_row(w, second).species, 2u);
}

TEST(WorldSpecies, OnlyCellsWithoutSpeciesAreCandidates) {
  CellWorld w = empty_dish();
  EXPECT_TRUE(w.assign_species(1).empty());
  EXPECT_EQ(w.next_species_id, 1u);
  CellSpec spec;
  spec.species = 42;
  const EntityId kept = add_cell(w, spec);
  const EntityId first = add_unassigned(w, reference(20));
  EXPECT_EQ(w.assign_species(0), (std::vector<SpeciationEvent>{{std::nullopt, 0, 1, first}}));
  EXPECT_EQ(cold_row(w, kept).species, 42u);
}

TEST(WorldSpecies, ATickKeepsOnlyItsOwnEvents) {
  CellWorld w = empty_dish();
  w.speciation_events = {{std::nullopt, 0, 1, 0}};
  w.step();
  EXPECT_TRUE(w.speciation_events.empty());
}

}  // namespace
