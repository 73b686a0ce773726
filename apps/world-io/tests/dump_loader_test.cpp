// A loaded dump must go on exactly as the world it was taken from, and a dump
// that no world could have written must be refused by name, never half-loaded.

#include "tavimor/world_io/dump_loader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"

namespace {

using nlohmann::json;
using tavimor::genome::Genome;
using tavimor::world::cell_stage::CellWorld;
using tavimor::world::cell_stage::Representative;
using tavimor::world::cell_stage::state_dump;
using tavimor::world_io::load_dump;
using tavimor::world_io::LoadError;

constexpr std::uint64_t SEED = 0xC0FFEE5EED;
// The run after loading that the tables below allow for.
constexpr std::uint64_t RUN_TICKS = 20;

std::uint64_t tick_of(const json& dump) { return dump["tick"].get<std::uint64_t>(); }

CellWorld loaded(const std::string& dump, std::uint64_t end_tick) {
  auto result = load_dump(dump, end_tick);
  if (const auto* error = std::get_if<LoadError>(&result)) {
    ADD_FAILURE() << "refused: " << error->message;
    return CellWorld(0, 0);
  }
  return std::move(std::get<CellWorld>(result));
}

// Steps the world and its reloaded copy side by side, comparing every tick's dump.
void expect_same_future(CellWorld& straight, std::uint64_t ticks) {
  CellWorld resumed = loaded(state_dump(straight), straight.tick + ticks);
  ASSERT_EQ(state_dump(resumed), state_dump(straight));
  for (std::uint64_t i = 0; i < ticks; ++i) {
    straight.step();
    resumed.step();
    ASSERT_EQ(state_dump(resumed), state_dump(straight)) << "tick " << straight.tick;
  }
}

TEST(DumpLoader, AGenesisWorldAndAPilotedOneGoOnAsBefore) {
  CellWorld world(SEED, 6);
  expect_same_future(world, 5);
  tavimor::world::cell_stage::designate_pilot(world);
  world.set_pilot_intent(5, -3);
  world.hazard = 40;
  expect_same_future(world, 30);
  EXPECT_TRUE(std::ranges::any_of(world.cells.hot(),
                                  [](const auto& cell) { return cell.surplus.has_value(); }));
}

// A run's cells carry many copies of few genes, which the world shares: the
// loader makes each gene once too.
TEST(DumpLoader, EqualGenesLoadAsOneGene) {
  const CellWorld world(SEED, 6);
  const CellWorld back = loaded(state_dump(world), RUN_TICKS);
  std::vector<tavimor::genome::GeneList::Shared> genes;
  const auto collect = [&genes](const tavimor::genome::Genome& g) {
    const tavimor::genome::GeneList& list = g.chromosome_sets[0][0].genes;
    for (std::size_t k = 0; k < list.size(); ++k) genes.push_back(list.shared(k));
  };
  for (std::size_t row = 0; row < back.cells.size(); ++row) collect(back.cells.genome(row));
  for (const auto& representative : back.representatives) collect(representative.genome());
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < genes.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (*genes[j] == *genes[i]) {
        EXPECT_EQ(genes[j], genes[i]) << i << " " << j;
      }
    }
    distinct += std::none_of(genes.begin(), genes.begin() + static_cast<std::ptrdiff_t>(i),
                             [&](const auto& g) { return g == genes[i]; });
  }
  EXPECT_LT(distinct * 2, genes.size());
}

// Dawn is the first tick of hour 6, where cells outside a shelter lose energy
// and the sheltered set is cleared. The clock is set forward instead of
// running 108000 ticks; the loader checks nothing that this changes.
TEST(DumpLoader, ResumesAcrossADawnAndAtThePopulationCap) {
  CellWorld world(SEED, tavimor::world::cell_stage::POPULATION_CAP);
  world.hazard = -400;
  world.tick = 108000 - 60;
  for (int i = 0; i < 50; ++i) world.step();
  EXPECT_FALSE(world.sheltered.empty());
  EXPECT_EQ(world.cells.size(), tavimor::world::cell_stage::POPULATION_CAP);
  // The set keeps the cells that died after sheltering until dawn clears it.
  const tavimor::world::cell_stage::EntityId victim = *world.sheltered.begin();
  world.cells.hot_of(victim)->energy = -1000000;
  world.step();
  ASSERT_TRUE(world.sheltered.contains(victim) && !world.cells.contains(victim));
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
  Representative& first = world.representatives.front();
  Genome far = first.genome();
  far.chromosome_sets.front().front().genes.clear();
  first = Representative(first.species(), std::move(far));
  while (world.speciation_events.empty() && world.tick < 300) world.step();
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
  world.sheltered.insert(world.cells.id(1));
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
      {"dead but living", [](json& d) { d["cells"][1]["energy"] = 0; },
       "cells[1].energy: is out of range (1 to"},
      {"children would wrap", [](json& d) { d["cells"][2]["generation"] = 4294967295u; },
       "cells[2].generation: 4294967295 plus the 20 generations the run can add passes"},
      {"born with its parent",
       [](json& d) {
         d["ancestry"][3]["parent"] = 0;
         d["ancestry"][0]["birth_tick"] = 0;
       },
       "ancestry[3].birth_tick: is not after its parent's"},
      {"sheltered but never born",
       [](json& d) {
         d["sheltered"] = {d["next_id"]};
         d["next_id"] = d["next_id"].get<int>() + 1;
       },
       "sheltered[0]: is no cell the birth log records"},
  };
  const std::uint64_t end_tick = tick_of(valid) + RUN_TICKS;
  ASSERT_TRUE(std::holds_alternative<CellWorld>(load_dump(valid.dump(), end_tick)));
  for (const Case& c : cases) {
    json changed = valid;
    c.change(changed);
    const auto result = load_dump(changed.dump(), end_tick);
    ASSERT_TRUE(std::holds_alternative<LoadError>(result)) << c.name;
    const std::string& message = std::get<LoadError>(result).message;
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name;
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

// Every entity id of the dump moved up by `by`, as in a world that has run
// for long before.
void shift_ids(json& d, std::uint64_t by) {
  const auto shift = [by](json& id) { id = id.get<std::uint64_t>() + by; };
  shift(d["next_id"]);
  for (json& c : d["cells"]) shift(c["id"]);
  for (json& id : d["sheltered"]) shift(id);
  for (json& r : d["ancestry"]) {
    shift(r["id"]);
    if (!r["parent"].is_null()) shift(r["parent"]);
  }
  for (json& e : d["speciation_events"]) shift(e["founder"]);
  if (!d["pilot"].is_null()) shift(d["pilot"]["id"]);
}

// The most births a run of this many ticks can make from this dump: every
// cell divides on the first tick, and a full dish on each tick after.
std::uint64_t most_births(const json& d, std::uint64_t ticks) {
  return d["cells"].size() + (ticks - 1) * tavimor::world::cell_stage::POPULATION_CAP;
}

struct Edge {
  std::string field;
  // Sets the field to the furthest value the run of RUN_TICKS can carry, plus `over`.
  std::function<void(json&, std::uint64_t over)> set;
  // Whether the run keeps the value within its width, checked after the run.
  std::function<bool(const CellWorld&)> kept = [](const CellWorld&) { return true; };
};

// Each limit at its edge: the last value the run can carry is accepted and
// runs through births and deaths under the world's own checks, and the next
// one is refused by the field's name.
TEST(DumpLoader, RefusesWhatTheRunCouldNotCarryToItsEndTick) {
  using tavimor::world::cell_stage::AncestryLog;
  constexpr std::uint32_t TOP_GENERATION = 4294967295u;
  CellWorld world(SEED, tavimor::world::cell_stage::POPULATION_CAP);
  world.hazard = -400;
  world.step();
  // Cells that divide and cells that starve on the first tick, and culls.
  json busy = json::parse(state_dump(world));
  for (std::size_t i = 0; i < busy["cells"].size(); i += 2) {
    busy["cells"][i]["energy"] = i % 4 == 0 ? 70000 : 1;
  }
  const std::vector<Edge> edges = {
      {"tick",
       [](json& d, std::uint64_t over) {
         d["tick"] = AncestryLog::TICK_LIMIT - 1 - RUN_TICKS + over;
         for (json& e : d["speciation_events"]) e["tick"] = d["tick"];
       }},
      {"next_id",
       [](json& d, std::uint64_t over) {
         shift_ids(d, AncestryLog::ID_LIMIT - most_births(d, RUN_TICKS) -
                          d["next_id"].get<std::uint64_t>() + over);
       },
       // Death ticks take memory by the record, not by the id.
       [](const CellWorld& w) { return w.death_ticks.size() <= w.ancestry.size(); }},
      {"cells[0].generation",
       [](json& d, std::uint64_t over) {
         for (json& c : d["cells"]) c["generation"] = TOP_GENERATION - RUN_TICKS + over;
       },
       [](const CellWorld& w) { return w.max_generation() > TOP_GENERATION - RUN_TICKS; }},
  };
  for (const Edge& edge : edges) {
    json inside = busy;
    edge.set(inside, 0);
    const std::uint64_t end_tick = tick_of(inside) + RUN_TICKS;
    CellWorld resumed = loaded(inside.dump(), end_tick);
    std::uint32_t births = 0;
    std::uint32_t deaths = 0;
    while (resumed.tick < end_tick) {
      resumed.step();
      births += resumed.last_tick.births;
      deaths += resumed.last_tick.deaths + resumed.last_tick.culls;
    }
    EXPECT_GT(births, 0u) << edge.field;
    EXPECT_GT(deaths, 0u) << edge.field;
    EXPECT_TRUE(edge.kept(resumed)) << edge.field;

    json beyond = busy;
    edge.set(beyond, 1);
    const auto refused = load_dump(beyond.dump(), tick_of(beyond) + RUN_TICKS);
    ASSERT_TRUE(std::holds_alternative<LoadError>(refused)) << edge.field;
    EXPECT_EQ(std::get<LoadError>(refused).message.rfind(edge.field + ": ", 0), 0u)
        << std::get<LoadError>(refused).message;
  }
}

// Species can only be founded by newborns, so a dump with more species than
// cells ever born is the one place where the species ids run out first.
TEST(DumpLoader, RefusesSpeciesIdsTheBirthsOfTheRunCouldExhaust) {
  using tavimor::world::cell_stage::AncestryLog;
  CellWorld world(SEED, 2);
  json d = json::parse(state_dump(world));
  ASSERT_EQ(d["next_id"], 2);
  // The longest run the ids allow; the species left after it.
  const std::uint64_t ticks = (AncestryLog::ID_LIMIT - 2 - 2) / 400 + 1;
  const std::uint64_t species_left = AncestryLog::ID_LIMIT + 1 - most_births(d, ticks);
  ASSERT_GT(species_left, 3u);
  for (const std::uint64_t over : {0u, 1u}) {
    json changed = d;
    while (changed["representatives"].size() < species_left - 1 + over) {
      json r = changed["representatives"][0];
      r["species"] = changed["representatives"].size() + 1;
      changed["representatives"].push_back(r);
    }
    changed["next_species_id"] = changed["representatives"].size() + 1;
    const auto result = load_dump(changed.dump(), tick_of(changed) + ticks);
    if (over == 0) {
      EXPECT_TRUE(std::holds_alternative<CellWorld>(result));
    } else {
      ASSERT_TRUE(std::holds_alternative<LoadError>(result));
      EXPECT_EQ(std::get<LoadError>(result).message.rfind("next_species_id: ", 0), 0u);
    }
  }
}

std::string repeated(const std::string& item, std::size_t times) {
  std::string text;
  text.reserve(item.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += item;
  return text;
}

// The text with the first member of this name given twice.
std::string nested_twice(const std::string& text, const std::string& name) {
  std::string twice = text;
  const std::size_t at = twice.find(name);
  twice.insert(at, name + "0,");
  return twice;
}

TEST(DumpLoader, RefusesTextThatIsNoDumpWithoutBuildingIt) {
  CellWorld world(SEED, 3);
  tavimor::world::cell_stage::designate_pilot(world);
  world.set_pilot_intent(8, 0);
  const std::string dump = state_dump(world);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "the dump is not valid JSON (at byte 1)"},
      {dump.substr(0, dump.size() / 2), "the dump is not valid JSON"},
      {dump + "x", "the dump is not valid JSON"},
      // Texts of millions of bytes are the point of these two.
      // NOLINTBEGIN(bugprone-string-constructor)
      {std::string("[").append(10000000, '0').append("]"), "the dump: is not an object"},
      {R"({"cells":)" + std::string(5000000, '['), "the dump nests deeper than a dump does"},
      // NOLINTEND(bugprone-string-constructor)
      {R"({"cells":)" + std::string(11, '[') + std::string(11, ']') + "}", "the dump nests deeper"},
      {"null", "the dump: is not an object"},
      {R"({"tick":1E400})", "the dump holds a number beyond the range of a double"},
      // A name no dump has is refused where it stands, before the text ends.
      {R"({"tick":1,"mood":)", "the dump: has an unknown member 'mood'"},
      {R"({"tick":1,"mo\nod":)", "the dump: has an unknown member 'mo?od'"},
      {R"({"cells":[{"genome":{"mood":)", "cells[0].genome: has an unknown member 'mood'"},
      // A name twice in any object; the parser alone would keep the last.
      {R"({"tick":1,"tick":)", "the dump: has the member 'tick' twice"},
      {nested_twice(dump, R"("energy":)"), "cells[0]: has the member 'energy' twice"},
      {nested_twice(dump, R"("promoter":)"),
       "cells[0].genome.sets[0][0][0]: has the member 'promoter' twice"},
      {nested_twice(dump, R"("dx":)"), "pilot: has the member 'dx' twice"},
      // A long list inside one element is refused before it ends, at a bound
      // that keeps the memory it takes far from the text's many times.
      {R"({"cells":[{"genome":{"sets":[[[)" + repeated("0,", 1 << 20),
       "cells[0].genome.sets[0][0][1048569]: is a value beyond the 1048576"},
      {R"({"pilot":{"dx":[)" + repeated("[],", 1 << 20), "pilot.dx[1048573]: is a value beyond"},
  };
  for (const auto& [text, expected] : cases) {
    const auto result = load_dump(text, RUN_TICKS);
    ASSERT_TRUE(std::holds_alternative<LoadError>(result)) << expected;
    EXPECT_EQ(std::get<LoadError>(result).message.substr(0, expected.size()), expected);
  }
}

}  // namespace
