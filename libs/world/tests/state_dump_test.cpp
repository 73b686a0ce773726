#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor;
using namespace tavimor::world::cell_stage;
using namespace tavimor::world::testing;

TEST(WorldStateDump, WritesEveryFieldInItsFixedOrder) {
  CellWorld w = empty_dish();
  w.tick = 12;
  w.hazard = -3;
  w.resource_points = {{1, 2, 400, genome::ResourceType::Ammonia, false}};
  w.shelter_points = {{5, 6}};
  CellSpec spec;
  spec.genome = genome_of({gene("AUGU", "GC", 18446744073709551615u)});
  spec.position = {10, 20};
  spec.energy = -7;
  add_cell(w, spec);
  hot_row(w, 0).velocity = {-1, 2};
  hot_row(w, 0).surplus = 3;
  // A newborn before its first update and species assignment.
  CellSpec newborn;
  newborn.genome = genome_of({});
  newborn.position = {0, 0};
  newborn.energy = 5;
  newborn.species = std::nullopt;
  add_cell(w, newborn);
  w.sheltered = {9, 0, 4};
  w.ancestry = {{std::nullopt, 0, 1, 0}, {0, 1, 0, 12}};
  w.representatives = {{1, genome_of({})}};
  w.next_species_id = 2;
  w.speciation_events = {{std::nullopt, 12, 1, 0}, {1, 12, 2, 1}};
  w.pilot_id = 1;
  w.pilot_intent = {PilotIntent::Kind::Move, -3, 7};

  const std::string expected =
      R"({"tick":12,"seed":828927532781,"next_id":2,"next_species_id":2,"hazard":-3,)"
      R"("pilot":{"id":1,"intent":"move","dx":-3,"dy":7},)"
      R"("cells":[{"id":0,"energy":-7,"species":1,"x":10,"y":20,"vx":-1,"vy":2,"birth_tick":12,)"
      R"("generation":0,"surplus":3,"phenotype":{"metabolic_shortfall":100,"temperature_sense":0,)"
      R"("pigment":0,"pattern_seed":0,"body":0,"organelles":0,"limbs":0,"symmetry":2,"vision":0,)"
      R"("hearing":0,"smell":0,"speed":0,"mode":255},"genome":{"seed":0,"ploidy":1,"sets":[[[)"
      R"({"id":18446744073709551615,"promoter":"GC","coding":"AUGU"}]]]}},)"
      R"({"id":1,"energy":5,"species":null,"x":0,"y":0,"vx":0,"vy":0,"birth_tick":12,)"
      R"("generation":0,"surplus":null,"phenotype":{"metabolic_shortfall":100,)"
      R"("temperature_sense":0,"pigment":0,"pattern_seed":0,"body":0,"organelles":0,"limbs":0,)"
      R"("symmetry":2,"vision":0,"hearing":0,"smell":0,"speed":0,"mode":255},)"
      R"("genome":{"seed":0,"ploidy":1,"sets":[[[]]]}}],)"
      R"("resource_points":[{"x":1,"y":2,"amount":400,"kind":4,"renewable":false}],)"
      R"("shelters":[[5,6]],"sheltered":[0,4,9],)"
      R"("ancestry":[{"parent":null,"id":0,"species":1,"birth_tick":0},)"
      R"({"parent":0,"id":1,"species":0,"birth_tick":12}],)"
      R"("representatives":[{"species":1,"genome":{"seed":0,"ploidy":1,"sets":[[[]]]}}],)"
      R"("speciation_events":[{"parent":null,"tick":12,"species":1,"founder":0},)"
      R"({"parent":1,"tick":12,"species":2,"founder":1}]})";
  EXPECT_EQ(state_dump(w), expected);

  w.pilot_intent.kind = PilotIntent::Kind::Idle;
  EXPECT_NE(state_dump(w).find(R"("pilot":{"id":1,"intent":"idle"},)"), std::string::npos);
  w.pilot_intent.kind = PilotIntent::Kind::None;
  EXPECT_NE(state_dump(w).find(R"("pilot":null,)"), std::string::npos);
}

TEST(WorldStateDump, EmptyListsAndTheDigestOfTheText) {
  const CellWorld w(7, 0);
  const std::string dump = state_dump(w);
  EXPECT_EQ(dump.find(' '), std::string::npos);
  EXPECT_NE(dump.find(R"("cells":[],)"), std::string::npos);
  EXPECT_NE(dump.find(R"("representatives":[],"speciation_events":[]})"), std::string::npos);
  EXPECT_EQ(dump_digest(""), "c5d2460186f7233c");  // keccak256 of nothing
  EXPECT_EQ(state_digest(w), dump_digest(dump));
}

// The digest is hashed as the text is written; a grown world's text runs over
// many hash blocks.
TEST(WorldStateDump, TheStreamedDigestIsTheDigestOfTheText) {
  CellWorld w(TEST_SEED, 6);
  // Stepping fills the lists, so the comparison covers more than a near-empty text.
  for (int t = 0; t < 300; ++t) w.step();
  EXPECT_EQ(state_digest(w), dump_digest(state_dump(w)));
}

TEST(WorldStateDump, EnergyTotalIsExactBeyondSixtyFourBits) {
  CellWorld w = empty_dish();
  EXPECT_EQ(tavimor::world::to_decimal(energy_total(w)), "0");
  for (int i = 0; i < 3; ++i) add_cell_at(w, {0, 0}, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(tavimor::world::to_decimal(energy_total(w)), "27670116110564327421");
  hot_row(w, 0).energy = std::numeric_limits<std::int64_t>::min();
  hot_row(w, 1).energy = std::numeric_limits<std::int64_t>::min();
  hot_row(w, 2).energy = -1;
  EXPECT_EQ(tavimor::world::to_decimal(energy_total(w)), "-18446744073709551617");
}

}  // namespace
