// A save carries the runner's dump untouched beside the node's line, and a
// save that no build of this version wrote is refused by name, never half-read.

#include "tavimor/world_io/save_format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"

namespace {

using nlohmann::json;
using tavimor::world::cell_stage::CellWorld;
using tavimor::world_io::dump_file;
using tavimor::world_io::LoadedSave;
using tavimor::world_io::read_save;
using tavimor::world_io::SavedNode;
using tavimor::world_io::SaveError;
using tavimor::world_io::SaveProblem;
using tavimor::world_io::write_save;

constexpr std::uint64_t END_TICK = 1000;

CellWorld piloted_world() {
  CellWorld world(0xC0FFEE5EED, 6);
  tavimor::world::cell_stage::designate_pilot(world);
  world.hazard = -40;
  for (int i = 0; i < 30; ++i) world.step();
  return world;
}

SavedNode some_node() {
  SavedNode node;
  node.seed = 0xFFFFFFFFFFFFFFFF;
  node.founders = 6;
  node.auto_step = false;
  node.speed_multiplier = 37;
  node.script_pilot = true;
  node.script_direction = {0.1f, -3.5e-7f};
  node.selected = 2;
  node.followed = std::nullopt;
  node.camera_center = {1234.567f, -0.3f};
  node.zoom = 2.25f;
  node.manual_camera = true;
  node.species_founded_total = 9;
  return node;
}

TEST(SaveFormat, TheNodeComesBackAndTheWorldIsTheRunnersDumpByteForByte) {
  const CellWorld world = piloted_world();
  const std::string dump = dump_file(world);
  const std::string save = write_save(some_node(), dump);
  EXPECT_TRUE(save.starts_with("tavimor-save 1\n"));
  EXPECT_TRUE(save.ends_with("\n" + dump));
  auto read = read_save(save, END_TICK);
  ASSERT_TRUE(std::holds_alternative<LoadedSave>(read)) << std::get<SaveError>(read).message;
  const LoadedSave& loaded = std::get<LoadedSave>(read);
  ASSERT_TRUE(loaded.node.has_value());
  EXPECT_EQ(*loaded.node, some_node());
  EXPECT_EQ(dump_file(loaded.world), dump);
}

TEST(SaveFormat, APlainDumpIsASaveOfItsWorldAlone) {
  const std::string dump = dump_file(piloted_world());
  auto read = read_save(dump, END_TICK);
  ASSERT_TRUE(std::holds_alternative<LoadedSave>(read)) << std::get<SaveError>(read).message;
  EXPECT_FALSE(std::get<LoadedSave>(read).node.has_value());
  EXPECT_EQ(dump_file(std::get<LoadedSave>(read).world), dump);
}

struct RefusalCase {
  std::string_view name;
  std::function<std::string(const json& node, const std::string& dump)> save;
  std::string message;  // the whole line, or its start when it ends in "..."
  SaveProblem problem;
};

std::string lines(std::string_view header, const json& node, const std::string& dump) {
  return std::string(header) + "\n" + node.dump() + "\n" + dump;
}

TEST(SaveFormat, RefusesEachWrongPartByName) {
  using P = json::json_pointer;
  const CellWorld world = piloted_world();
  const auto with = [](const char* pointer, const json& value) {
    return [pointer, value](const json& node, const std::string& dump) {
      json edited = node;
      edited[P(pointer)] = value;
      return lines("tavimor-save 1", edited, dump);
    };
  };
  const RefusalCase cases[] = {
      {"no end of the first line",
       [](const json&, const std::string&) { return std::string("tavimor-save 1"); },
       "version: has no end of line", SaveProblem::Malformed},
      {"another version",
       [](const json& node, const std::string& dump) {
         return lines("tavimor-save 2", node, dump);
       },
       "version: '2' is not 1, the version this build reads", SaveProblem::Invalid},
      {"no version",
       [](const json& node, const std::string& dump) { return lines("tavimor-save", node, dump); },
       "version: '' is not 1, the version this build reads", SaveProblem::Invalid},
      {"a node line that is not JSON",
       [](const json&, const std::string& dump) { return "tavimor-save 1\n{\"seed\":\n" + dump; },
       "node: is not one line of JSON", SaveProblem::Malformed},
      {"a cut world",
       [](const json& node, const std::string& dump) {
         return lines("tavimor-save 1", node, dump.substr(0, dump.size() / 2));
       },
       "...", SaveProblem::Malformed},
      {"a world refused by the loader",
       [](const json& node, const std::string& dump) {
         json edited_world = json::parse(dump);
         edited_world["tick"] = -1;
         return lines("tavimor-save 1", node, edited_world.dump() + "\n");
       },
       "tick: ...", SaveProblem::Invalid},
      {"a missing field",
       [](const json& node, const std::string& dump) {
         json edited = node;
         edited["camera"].erase("zoom");
         return lines("tavimor-save 1", edited, dump);
       },
       "node.camera.zoom: is missing", SaveProblem::Invalid},
      {"a field of no version", with("/pan", true), "node.pan: is not a field of this version",
       SaveProblem::Invalid},
      {"founders past the cap", with("/founders", 401), "node.founders: is out of range (0 to 400)",
       SaveProblem::Invalid},
      {"a negative seed", with("/seed", -1),
       "node.seed: is out of range (0 to 18446744073709551615)", SaveProblem::Invalid},
      {"a stopped clock", with("/speed_multiplier", 0),
       "node.speed_multiplier: is out of range (1 to 9223372036854775807)", SaveProblem::Invalid},
      {"an unknown pilot input", with("/pilot_input", "mouse"),
       "node.pilot_input: is not \"pointer\" or \"script\"", SaveProblem::Invalid},
      {"a half direction", with("/script_direction", json::array({1})),
       "node.script_direction: is not an [x, y] pair", SaveProblem::Invalid},
      {"a direction of text", with("/script_direction", json::array({1, "up"})),
       "node.script_direction[1]: is not a number", SaveProblem::Invalid},
      {"a selection never issued", with("/selected", world.next_id),
       "node.selected: is out of range (0 to " + std::to_string(world.next_id - 1) + ")",
       SaveProblem::Invalid},
      {"a followed cell of text", with("/followed", "12"), "node.followed: is not an integer",
       SaveProblem::Invalid},
      {"no zoom", with("/camera/zoom", 0), "node.camera.zoom: is not above 0",
       SaveProblem::Invalid},
      {"a zoom past floats", with("/camera/zoom", 1e39), "node.camera.zoom: is not a finite float",
       SaveProblem::Invalid},
      {"a number for a flag", with("/camera/manual", 1), "node.camera.manual: is not true or false",
       SaveProblem::Invalid},
  };
  const std::string dump = dump_file(world);
  const std::string save = write_save(some_node(), "");
  const json node = json::parse(save.substr(save.find('\n') + 1));
  for (const RefusalCase& c : cases) {
    const std::string expected(c.message);
    auto read = read_save(c.save(node, dump), END_TICK);
    ASSERT_TRUE(std::holds_alternative<SaveError>(read)) << c.name;
    const SaveError& error = std::get<SaveError>(read);
    EXPECT_EQ(error.problem, c.problem) << c.name << ": " << error.message;
    EXPECT_EQ(error.message.find('\n'), std::string::npos) << c.name;
    if (expected.ends_with("...")) {
      EXPECT_TRUE(error.message.starts_with(expected.substr(0, expected.size() - 3)))
          << c.name << ": " << error.message;
    } else {
      EXPECT_EQ(error.message, expected) << c.name;
    }
  }
}

}  // namespace
