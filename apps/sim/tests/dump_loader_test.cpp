// A loaded dump must go on exactly as the world it was taken from, and a dump
// that no world could have written must be refused by name, never half-loaded.

#include "dump_loader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"

namespace {

using nlohmann::json;
using tavimor::sim_runner::load_dump;
using tavimor::sim_runner::LoadError;
using tavimor::world::cell_stage::CellWorld;
using tavimor::world::cell_stage::state_dump;

constexpr std::uint64_t SEED = 0xC0FFEE5EED;

CellWorld loaded(const std::string& dump) {
  auto result = load_dump(dump);
  if (const auto* error = std::get_if<LoadError>(&result)) {
    ADD_FAILURE() << "refused: " << error->message;
    return CellWorld(0, 0);
  }
  return std::move(std::get<CellWorld>(result));
}

// Steps the world and its reloaded copy side by side, comparing every tick's dump.
void expect_same_future(CellWorld& straight, std::uint64_t ticks) {
  CellWorld resumed = loaded(state_dump(straight));
  ASSERT_EQ(state_dump(resumed), state_dump(straight));
  for (std::uint64_t i = 0; i < ticks; ++i) {
    straight.step();
    resumed.step();
    ASSERT_EQ(state_dump(resumed), state_dump(straight)) << "tick " << straight.world.tick;
  }
}

TEST(DumpLoader, AGenesisWorldAndAPilotedOneGoOnAsBefore) {
  CellWorld world(SEED, 6);
  expect_same_future(world, 5);
  tavimor::world::cell_stage::designate_pilot(world);
  world.set_pilot_intent(5, -3);
  world.hazard = 40;
  expect_same_future(world, 30);
  EXPECT_FALSE(world.surplus.empty());
}

// Dawn is the first tick of hour 6, where cells outside a shelter lose energy
// and the sheltered set is cleared. The clock is set forward instead of
// running 108000 ticks; the loader checks nothing that this changes.
TEST(DumpLoader, ResumesAcrossADawnAndAtThePopulationCap) {
  CellWorld world(SEED, tavimor::world::cell_stage::POPULATION_CAP);
  world.hazard = -400;
  world.world.tick = 108000 - 60;
  for (int i = 0; i < 50; ++i) world.step();
  EXPECT_FALSE(world.sheltered.empty());
  EXPECT_EQ(world.energy.len(), tavimor::world::cell_stage::POPULATION_CAP);
  // The set keeps the cells that died after sheltering until dawn clears it.
  const tavimor::world::cell_stage::EntityId victim = *world.sheltered.begin();
  *world.energy.get_mut(victim) = -1000000;
  world.step();
  ASSERT_TRUE(world.sheltered.contains(victim) && !world.energy.contains(victim));
  expect_same_future(world, 20);
  EXPECT_TRUE(world.is_daytime());
}

// No seed speciates within the first 20000 ticks, too slow for a unit test.
// A representative far from every genome makes the next newborns found
// species at once, so dumps with speciation events and several
// representatives are taken on a tick of foundings and resumed.
TEST(DumpLoader, ResumesOnATickOfSpeciation) {
  CellWorld world(SEED, tavimor::world::cell_stage::POPULATION_CAP);
  world.hazard = -400;
  world.representatives.front().genome.chromosome_sets.front().front().genes.clear();
  while (world.speciation_events.empty() && world.world.tick < 300) world.step();
  ASSERT_FALSE(world.speciation_events.empty());
  expect_same_future(world, 10);
  EXPECT_GE(world.representatives.size(), 2u);
}

struct Case {
  std::string name;
  std::function<void(json&)> change;
  std::string message;  // the start of the refusal
};

TEST(DumpLoader, RefusesAnyFieldNoWorldCouldHoldByName) {
  CellWorld world(SEED, 4);
  tavimor::world::cell_stage::designate_pilot(world);
  for (int i = 0; i < 5; ++i) world.step();
  world.sheltered.insert(world.energy.iter()[1].first);
  const json valid = json::parse(state_dump(world));
  ASSERT_GE(valid["cells"].size(), 3u);
  const std::vector<Case> cases = {
      {"wrong type", [](json& d) { d["tick"] = "5"; }, "tick: is not an integer"},
      {"fraction", [](json& d) { d["cells"][0]["energy"] = 1.5; },
       "cells[0].energy: is not an integer"},
      {"too big", [](json& d) { d["hazard"] = 9223372036854775808u; }, "hazard: is out of range"},
      {"off the dish", [](json& d) { d["cells"][2]["x"] = 2001; },
       "cells[2].x: is out of range (0 to 2000)"},
      {"wild velocity", [](json& d) { d["cells"][0]["vy"] = -2001; },
       "cells[0].vy: is out of range"},
      {"ids out of order", [](json& d) { std::swap(d["cells"][0], d["cells"][1]); },
       "cells[1]: is not above"},
      {"id not issued", [](json& d) { d["next_id"] = 2; }, "cells[2]: is not below next_id"},
      {"missing store entry", [](json& d) { d["cells"][1]["phenotype"] = nullptr; },
       "cells[1].phenotype: is not an object"},
      {"no species", [](json& d) { d["cells"][0]["species"] = nullptr; },
       "cells[0].species: is not an integer"},
      {"unknown species", [](json& d) { d["cells"][0]["species"] = d["next_species_id"]; },
       "cells[0].species: is out of range"},
      {"born later", [](json& d) { d["cells"][0]["birth_tick"] = 6; },
       "cells[0].birth_tick: is out of range"},
      {"phenotype of another genome", [](json& d) { d["cells"][0]["phenotype"]["speed"] = 1001; },
       "cells[0].phenotype: is not the one the cell's genome develops into"},
      {"not a base", [](json& d) { d["cells"][0]["genome"]["sets"][0][0][0]["coding"] = "AUGX"; },
       "cells[0].genome.sets[0][0][0].coding: holds a letter"},
      {"two chromosome sets",
       [](json& d) {
         auto& sets = d["cells"][0]["genome"]["sets"];
         sets.push_back(sets[0]);
       },
       "cells[0].genome.sets: does not hold exactly one chromosome set"},
      {"missing member", [](json& d) { d.erase("ancestry"); },
       "the dump: lacks the member 'ancestry'"},
      {"unknown member", [](json& d) { d["cells"][0]["mood"] = 1; },
       "cells[0]: has an unknown member 'mood'"},
      {"dead pilot", [](json& d) { d["pilot"]["id"] = 99; }, "pilot.id: is not a living cell"},
      {"pilot off the compass",
       [](json& d) {
         d["pilot"] = {{"id", 0}, {"intent", "move"}, {"dx", 1}, {"dy", 1}};
       },
       "pilot: moves along a direction"},
      {"sheltered twice", [](json& d) { d["sheltered"].push_back(d["sheltered"][0]); },
       "sheltered[1]: is not above"},
      {"sheltered unborn", [](json& d) { d["sheltered"] = {d["next_id"]}; },
       "sheltered[0]: is not below next_id"},
      {"unrecorded cell", [](json& d) { d["ancestry"].erase(d["ancestry"].begin()); },
       "ancestry: has no record of the living cell 0"},
      {"own parent", [](json& d) { d["ancestry"][3]["parent"] = d["ancestry"][3]["id"]; },
       "ancestry[3].parent: is not below the record's id"},
      {"lost representative",
       [](json& d) { d["next_species_id"] = d["next_species_id"].get<int>() + 1; },
       "representatives: does not hold one genome"},
      {"stale event",
       [](json& d) {
         d["speciation_events"] = {
             {{"parent", nullptr}, {"tick", 4}, {"species", 1}, {"founder", 0}}};
       },
       "speciation_events[0].tick: is out of range (5 to 5)"},
      {"no such food", [](json& d) { d["resource_points"][0]["kind"] = 6; },
       "resource_points[0].kind: is out of range"},
      {"half a shelter", [](json& d) { d["shelters"][0] = {7}; },
       "shelters[0]: is not an [x, y] pair"},
      {"counter at the top", [](json& d) { d["next_id"] = 18446744073709551615u; },
       "next_id: is out of range"},
  };
  ASSERT_TRUE(std::holds_alternative<CellWorld>(load_dump(valid.dump())));
  for (const Case& c : cases) {
    json changed = valid;
    c.change(changed);
    const auto result = load_dump(changed.dump());
    ASSERT_TRUE(std::holds_alternative<LoadError>(result)) << c.name;
    const std::string& message = std::get<LoadError>(result).message;
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name;
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

TEST(DumpLoader, RefusesTextThatIsNoDumpWithoutBuildingIt) {
  const std::string dump = state_dump(CellWorld(SEED, 3));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "the dump is not valid JSON (at byte 1)"},
      {dump.substr(0, dump.size() / 2), "the dump is not valid JSON"},
      {dump + "x", "the dump is not valid JSON"},
      // Texts of millions of bytes are the point of these two.
      // NOLINTBEGIN(bugprone-string-constructor)
      {"[" + std::string(10000000, '0') + "]", "the dump: is not an object"},
      {R"({"cells":)" + std::string(5000000, '['), "the dump nests deeper than a dump does"},
      // NOLINTEND(bugprone-string-constructor)
      {R"({"cells":)" + std::string(11, '[') + std::string(11, ']') + "}", "the dump nests deeper"},
      {"null", "the dump: is not an object"},
      {R"({"tick":1E400})", "the dump holds a number beyond the range of a double"},
  };
  for (const auto& [text, expected] : cases) {
    const auto result = load_dump(text);
    ASSERT_TRUE(std::holds_alternative<LoadError>(result)) << expected;
    EXPECT_EQ(std::get<LoadError>(result).message.substr(0, expected.size()), expected);
  }
}

// A file beyond the bound is refused after reading the bound, not all of it.
TEST(DumpLoader, ReadsAFileUpToTheBound) {
  const std::string path = ::testing::TempDir() + "tavimor_dump_loader." + std::to_string(getpid());
  const std::string dump = state_dump(CellWorld(SEED, 2));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs(dump.c_str(), file);
  std::fclose(file);
  const auto small = tavimor::sim_runner::read_dump_file(path);
  ASSERT_TRUE(std::holds_alternative<std::string>(small));
  EXPECT_EQ(std::get<std::string>(small), dump);
  ASSERT_EQ(truncate(path.c_str(), std::int64_t{1} << 30), 0);  // a sparse gigabyte
  const auto large = tavimor::sim_runner::read_dump_file(path);
  ASSERT_TRUE(std::holds_alternative<LoadError>(large));
  EXPECT_EQ(std::get<LoadError>(large).message, "the dump is larger than 128 MiB");
  std::remove(path.c_str());
  const auto missing = tavimor::sim_runner::read_dump_file(path);
  ASSERT_TRUE(std::holds_alternative<LoadError>(missing));
  EXPECT_EQ(std::get<LoadError>(missing).message.rfind("cannot read it: ", 0), 0u);
}

}  // namespace
