#include "tavimor/node/node_methods.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "ready_node.hpp"
#include "recording_engine.hpp"
#include "tavimor/node/reports.hpp"
#include "tavimor/world/state_dump.hpp"

namespace tavimor::node {
namespace {

using testing::RecordingEngine;

// Names for the is_const column, so that a row of the table can be read without counting bare
// booleans.
constexpr bool CONST = true;
constexpr bool MUTATING = false;

// The default world at tick 0 with its pilot, as a replay.
constexpr std::string_view FRESH_RECORDING =
    "tavimor-replay 1\ndigest-every 300\ngenesis 828927532781 6\nd\nc 0 ba336cba359a5e6c\nend\n";

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

struct MethodRow {
  std::string_view name;
  bool is_const;
  ValueType result;
  std::vector<ParameterInfo> parameters;
  // On a node that has no world yet; none for an answer that depends on the
  // world new_world built.
  std::optional<ScriptValue> fresh_answer;
};

const std::vector<MethodRow>& method_rows() {
  using V = ValueType;
  static const std::vector<MethodRow> rows = {
      {"tick", CONST, V::Int, {}, std::int64_t{0}},
      {"population", CONST, V::Int, {}, std::int64_t{0}},
      {"species_count", CONST, V::Int, {}, std::int64_t{0}},
      {"max_generation", CONST, V::Int, {}, std::int64_t{0}},
      {"pilot_alive", CONST, V::Bool, {}, false},
      {"pilot_energy", CONST, V::Int, {}, std::int64_t{0}},
      {"pilot_generation", CONST, V::Int, {}, std::int64_t{0}},
      {"pilot_speed", CONST, V::Int, {}, std::int64_t{0}},
      {"resource_pool", CONST, V::Int, {}, std::int64_t{0}},
      {"dominant_traits_summary", CONST, V::String, {}, std::string{}},
      {"speciation_event_count", CONST, V::Int, {}, std::int64_t{0}},
      {"set_hazard", MUTATING, V::Nil, {{"hazard", V::Int}}, std::monostate{}},
      {"hazard", CONST, V::Int, {}, std::int64_t{0}},
      {"day", CONST, V::Int, {}, std::int64_t{0}},
      {"hour", CONST, V::Int, {}, std::int64_t{0}},
      {"minute", CONST, V::Int, {}, std::int64_t{0}},
      {"second", CONST, V::Int, {}, std::int64_t{0}},
      {"is_daytime", CONST, V::Bool, {}, true},
      {"set_auto_step", MUTATING, V::Nil, {{"on", V::Bool}}, std::monostate{}},
      {"set_speed_multiplier", MUTATING, V::Nil, {{"multiplier", V::Int}}, std::monostate{}},
      {"auto_step", CONST, V::Bool, {}, true},
      {"step_once", MUTATING, V::Nil, {}, std::monostate{}},
      {"selected_id", CONST, V::Int, {}, std::int64_t{-1}},
      {"deselect", MUTATING, V::Nil, {}, std::monostate{}},
      {"follow_selected", MUTATING, V::Nil, {}, std::monostate{}},
      {"stop_following", MUTATING, V::Nil, {}, std::monostate{}},
      {"followed_id", CONST, V::Int, {}, std::int64_t{-1}},
      {"take_followed_death_id", MUTATING, V::Int, {}, std::int64_t{-1}},
      {"followed_death_age", CONST, V::Int, {}, std::int64_t{0}},
      {"selected_species", CONST, V::Int, {}, std::int64_t{-1}},
      {"selected_age_seconds", CONST, V::Int, {}, std::int64_t{0}},
      {"selected_energy", CONST, V::Int, {}, std::int64_t{0}},
      {"selected_vision", CONST, V::Int, {}, std::int64_t{0}},
      {"selected_hearing", CONST, V::Int, {}, std::int64_t{0}},
      {"selected_smell", CONST, V::Int, {}, std::int64_t{0}},
      {"selected_organelles", CONST, V::Int, {}, std::int64_t{0}},
      {"selected_limbs", CONST, V::Int, {}, std::int64_t{0}},
      {"selected_mode", CONST, V::String, {}, std::string{"none"}},
      {"selected_genes_json", CONST, V::String, {}, std::string{"[]"}},
      {"selected_ancestry_json", CONST, V::String, {}, std::string{"[]"}},
      {"speed_multiplier", CONST, V::Int, {}, std::int64_t{1}},
      {"set_seed", MUTATING, V::Nil, {{"seed", V::Int}}, std::monostate{}},
      {"seed", CONST, V::Int, {}, std::int64_t{0xC0FFEE5EED}},
      {"set_founders", MUTATING, V::Nil, {{"founders", V::Int}}, std::monostate{}},
      {"founders", CONST, V::Int, {}, std::int64_t{6}},
      {"species_founded_total", CONST, V::Int, {}, std::int64_t{0}},
      {"select_cell", MUTATING, V::Bool, {{"id", V::Int}}, false},
      {"cell_ids", CONST, V::IntArray, {}, std::vector<std::int64_t>{}},
      {"cell_info", CONST, V::Dictionary, {{"id", V::Int}}, ScriptDictionary{}},
      {"cell_at", CONST, V::Int, {{"local_position", V::Vector2}}, std::int64_t{-1}},
      // The default 1080 x 880 viewport, the camera at the dish's centre.
      {"world_to_local", CONST, V::Vector2, {{"world_position", V::Vector2}}, Vec2f{40.0f, 40.0f}},
      {"local_to_world",
       CONST,
       V::Vector2,
       {{"local_position", V::Vector2}},
       Vec2f{-80.0f, -100.0f}},
      {"pilot_id", CONST, V::Int, {}, std::int64_t{-1}},
      {"set_pilot_input", MUTATING, V::Nil, {{"input", V::Int}}, std::monostate{}},
      {"pilot_input", CONST, V::Int, {}, std::int64_t{0}},
      {"steer_pilot", MUTATING, V::Nil, {{"direction", V::Vector2}}, std::monostate{}},
      {"release_pilot", MUTATING, V::Nil, {}, std::monostate{}},
      // It builds a world, which the rows after it see and the recording starts from.
      {"new_world", MUTATING, V::Nil, {{"seed", V::Int}, {"founders", V::Int}}, std::monostate{}},
      {"set_view_size", MUTATING, V::Nil, {{"size", V::Vector2}}, std::monostate{}},
      {"view_size", CONST, V::Vector2, {}, Vec2f{}},
      {"save_state", CONST, V::ByteArray, {}, std::nullopt},
      {"load_state", MUTATING, V::Int, {{"data", V::ByteArray}}, std::int64_t{16}},
      {"start_recording", MUTATING, V::Nil, {}, std::monostate{}},
      {"stop_recording", MUTATING, V::ByteArray, {}, bytes_of(FRESH_RECORDING)},
      {"play_replay", MUTATING, V::Int, {{"data", V::ByteArray}}, ENGINE_ERR_INVALID_DATA},
  };
  return rows;
}

// The default of each setter's value, so a fresh node keeps its defaults.
ScriptValue neutral_argument(const ParameterInfo& parameter) {
  if (parameter.type == ValueType::Bool) return true;
  if (parameter.type == ValueType::Vector2) return Vec2f{};
  if (parameter.type == ValueType::ByteArray) return ScriptBytes{};
  if (parameter.name == "multiplier") return std::int64_t{1};
  if (parameter.name == "seed") return std::int64_t{0xC0FFEE5EED};
  if (parameter.name == "founders") return std::int64_t{6};
  return std::int64_t{0};
}

TEST(NodeMethods, RegisterInOrderWithTheirSignatures) {
  const auto& rows = method_rows();
  // The loop indexes NODE_METHODS by the row number, so a size mismatch has to end the test here.
  // The parameter counts are asserted for the same reason.
  ASSERT_EQ(NODE_METHODS.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MethodInfo& method = NODE_METHODS[i];
    const MethodRow& row = rows[i];
    EXPECT_EQ(method.name, row.name);
    EXPECT_EQ(method.is_const, row.is_const) << row.name;
    EXPECT_EQ(method.result, row.result) << row.name;
    ASSERT_EQ(method.parameters().size(), row.parameters.size()) << row.name;
    for (std::size_t p = 0; p < row.parameters.size(); ++p) {
      EXPECT_EQ(method.parameters()[p].name, row.parameters[p].name) << row.name;
      EXPECT_EQ(method.parameters()[p].type, row.parameters[p].type) << row.name;
    }
  }
}

TEST(NodeMethods, AFreshNodeAnswersItsDefaults) {
  RecordingEngine engine;
  CellWorldNode node(engine);
  const auto& rows = method_rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<ScriptValue> arguments;
    for (const ParameterInfo& parameter : rows[i].parameters)
      arguments.push_back(neutral_argument(parameter));
    const ScriptValue answer = NODE_METHODS[i].invoke(node, arguments);
    if (rows[i].fresh_answer) {
      EXPECT_EQ(answer, *rows[i].fresh_answer) << rows[i].name;
    }
  }
  EXPECT_TRUE(engine.frames.empty());
}

// So that a hazard saved in a scene, set before the node enters the tree,
// reaches the world.
TEST(NodeMethods, SetHazardBeforeTheWorldIsTheHazardItStartsWith) {
  RecordingEngine engine;
  CellWorldNode node(engine);
  node.set_hazard(77);
  // With no world yet, the value is kept by the node and read back from there. After ready, the
  // setter reaches the live world directly.
  EXPECT_EQ(node.hazard(), 77);
  node.ready();
  EXPECT_EQ(node.state().world->hazard, 77);
  node.set_hazard(-12);
  EXPECT_EQ(node.state().world->hazard, -12);
  EXPECT_EQ(node.hazard(), -12);
}

// The given and stored values differ where the setter limits its input.
struct PropertyCase {
  std::string_view property;
  ScriptValue given;
  ScriptValue stored;
};

// Through the table, as the engine sets and reads a property.
TEST(NodeProperties, TheGetterAnswersWhatTheSetterStored) {
  const PropertyCase cases[] = {
      {"hazard", std::int64_t{-400}, std::int64_t{-400}},
      {"speed_multiplier", std::int64_t{0}, std::int64_t{1}},
      {"speed_multiplier", std::int64_t{500}, std::int64_t{500}},
      {"auto_step", false, false},
      {"seed", std::int64_t{-1}, std::int64_t{-1}},
      {"seed", std::int64_t{42}, std::int64_t{42}},
      {"founders", std::int64_t{401}, std::int64_t{400}},
      {"founders", std::int64_t{-3}, std::int64_t{0}},
      {"founders", std::int64_t{17}, std::int64_t{17}},
      {"pilot_input", std::int64_t{1}, std::int64_t{1}},
      {"pilot_input", std::int64_t{7}, std::int64_t{0}},
      {"view_size", Vec2f{640.0f, 360.0f}, Vec2f{640.0f, 360.0f}},
      {"view_size", Vec2f{-5.0f, 200.0f}, Vec2f{0.0f, 200.0f}},
      {"view_size", Vec2f{std::numeric_limits<float>::infinity(), 0.5f}, Vec2f{0.0f, 0.5f}},
      {"view_size", Vec2f{std::numeric_limits<float>::quiet_NaN(), 300.0f}, Vec2f{0.0f, 300.0f}},
  };
  for (const PropertyCase& c : cases) {
    RecordingEngine engine;
    CellWorldNode node(engine);
    const auto property = std::find_if(NODE_PROPERTIES.begin(), NODE_PROPERTIES.end(),
                                       [&](const PropertyInfo& p) { return p.name == c.property; });
    ASSERT_NE(property, NODE_PROPERTIES.end()) << c.property;
    const std::vector<ScriptValue> argument{c.given};
    NODE_METHODS[method_index(property->setter)].invoke(node, argument);
    EXPECT_EQ(NODE_METHODS[method_index(property->getter)].invoke(node, {}), c.stored)
        << c.property;
  }
}

TEST(NodeProperties, SeedAndFoundersBuildTheRunnersWorld) {
  RecordingEngine engine;
  CellWorldNode node(engine);
  node.set_seed(-7);
  node.set_founders(40);
  node.set_hazard(-400);
  node.ready();
  // The conversion to unsigned is modulo 2^64, so seed -7 becomes 2^64 - 7. The node has to treat
  // its signed seed the same way for the digests to agree.
  CellWorld expected(static_cast<std::uint64_t>(-7), 40);
  expected.hazard = -400;
  // Done by hand because this world has no node around it. It has to come before the first
  // comparison, as ready has chosen the node's pilot by then.
  world::cell_stage::designate_pilot(expected);
  for (int tick = 0; tick < 60; ++tick) {
    // Compared before each step, so tick 0 checks the freshly built worlds and a later failure
    // names the tick where they parted.
    ASSERT_EQ(world::cell_stage::state_digest(*node.state().world),
              world::cell_stage::state_digest(expected))
        << "at tick " << tick;
    node.step_once();
    expected.step();
  }
  // Later changes wait for the next world.
  node.set_seed(3);
  node.set_founders(2);
  // Also the comparison for tick 60, which the loop leaves out since it compares before stepping.
  EXPECT_EQ(world::cell_stage::state_digest(*node.state().world),
            world::cell_stage::state_digest(expected));
}

TEST(NodeMethods, TheSpeedMultiplierIsAtLeastOne) {
  RecordingEngine engine;
  CellWorldNode node(engine);
  // Zero and negative values both become 1, so the setter cannot stop or reverse time.
  const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 1}, {-5, 1}, {7, 7}, {1, 1}};
  for (const auto& [given, stored] : cases) {
    node.set_speed_multiplier(given);
    EXPECT_EQ(node.state().speed_multiplier, stored) << given;
  }
}

TEST(NodeMethods, FollowSelectedWithoutASelectionChangesNothing) {
  RecordingEngine engine;
  CellWorldNode node(engine);
  node.state().manual_camera = true;
  // Ids are written straight into the state, as this node has no world. Neither following nor
  // followed_id checks here that such a cell exists.
  node.state().followed = 2;
  node.follow_selected();
  EXPECT_TRUE(node.state().manual_camera);
  EXPECT_EQ(node.followed_id(), 2);
  node.state().selected = 9;
  node.follow_selected();
  // Following a selected cell hands the camera back from manual control, which the call without a
  // selection must not do.
  EXPECT_FALSE(node.state().manual_camera);
  EXPECT_EQ(node.followed_id(), 9);
  node.stop_following();
  EXPECT_EQ(node.followed_id(), -1);
}

class NodeClock : public testing::ReadyNode {};

struct ClockCase {
  std::uint64_t tick;
  std::int64_t day, hour, minute, second;
};

TEST_F(NodeClock, CountsGameTimeFromTheTick) {
  const ClockCase cases[] = {
      {0, 0, 0, 0, 0},      {4, 0, 0, 0, 0},
      {5, 0, 0, 0, 1},      {431999, 0, 23, 59, 59},
      {432000, 1, 0, 0, 0}, {432000 * 3 + 18000 * 7 + 300 * 8 + 5 * 9, 3, 7, 8, 9},
  };
  for (const ClockCase& c : cases) {
    world().tick = c.tick;
    EXPECT_EQ(node.tick(), static_cast<std::int64_t>(c.tick));
    EXPECT_EQ(node.day(), c.day) << c.tick;
    EXPECT_EQ(node.hour(), c.hour) << c.tick;
    EXPECT_EQ(node.minute(), c.minute) << c.tick;
    EXPECT_EQ(node.second(), c.second) << c.tick;
  }
}

class NodeReadyMethods : public testing::ReadyNode {};

TEST_F(NodeReadyMethods, ReadTheWorld) {
  EXPECT_EQ(node.population(), 6);
  EXPECT_EQ(node.species_count(), static_cast<std::int64_t>(world().representatives.size()));
  EXPECT_TRUE(node.pilot_alive());
  EXPECT_EQ(node.pilot_energy(), world().cells.hot_of(world().pilot_id)->energy);
  EXPECT_EQ(node.pilot_speed(), world().cells.hot_of(world().pilot_id)->phenotype.speed);
  EXPECT_EQ(node.resource_pool(), world().resource_pool());
  EXPECT_EQ(node.followed_id(), static_cast<std::int64_t>(world().pilot_id));
  EXPECT_FALSE(node.is_daytime());
  EXPECT_EQ(node.dominant_traits_summary(), traits_summary(6, world().cells.hot()));
}

TEST_F(NodeReadyMethods, APilotWithoutEnergyIsNotAlive) {
  remove_cell(world().pilot_id);
  EXPECT_FALSE(node.pilot_alive());
  EXPECT_EQ(node.pilot_energy(), 0);
  drop_pilot();
  EXPECT_EQ(node.pilot_speed(), 0);
  EXPECT_EQ(node.pilot_generation(), 0);
}

TEST_F(NodeReadyMethods, AFoundersReportsAndTheirFateAfterDeath) {
  const EntityId founder = world().cells.id(0);
  const genome::Phenotype phenotype = world().cells.hot_of(founder)->phenotype;
  state().selected = founder;
  for (int i = 0; i < 10; ++i) node.step_once();
  EXPECT_EQ(node.selected_id(), static_cast<std::int64_t>(founder));
  EXPECT_EQ(node.selected_age_seconds(), 2);
  EXPECT_EQ(node.selected_species(),
            static_cast<std::int64_t>(*world().cells.cold_of(founder)->species));
  EXPECT_EQ(node.selected_vision(), world().cells.hot_of(founder)->phenotype.vision);
  EXPECT_EQ(node.selected_limbs(), phenotype.limbs);
  EXPECT_EQ(node.selected_mode(),
            std::string(cell_mode_name(world().cells.hot_of(founder)->phenotype.mode)));
  EXPECT_EQ(node.selected_genes_json(), genes_json(*world().gene_summaries(founder)));
  const std::string ancestry = "[{\"id\":" + std::to_string(founder) + ",\"species\":" +
                               std::to_string(*world().cells.cold_of(founder)->species) +
                               ",\"birth_tick\":0}]";
  EXPECT_EQ(node.selected_ancestry_json(), ancestry);

  starve(founder);
  node.step_once();
  EXPECT_EQ(node.selected_id(), -1);
  EXPECT_EQ(state().selected, founder);
  EXPECT_EQ(node.selected_species(), 0);
  EXPECT_EQ(node.selected_age_seconds(), 0);
  EXPECT_EQ(node.selected_energy(), 0);
  EXPECT_EQ(node.selected_vision(), 0);
  EXPECT_EQ(node.selected_hearing(), 0);
  EXPECT_EQ(node.selected_smell(), 0);
  EXPECT_EQ(node.selected_organelles(), 0);
  EXPECT_EQ(node.selected_limbs(), 0);
  EXPECT_EQ(node.selected_mode(), "none");
  EXPECT_EQ(node.selected_genes_json(), "[]");
  EXPECT_EQ(node.selected_ancestry_json(), ancestry);
  node.deselect();
  EXPECT_EQ(node.selected_species(), -1);
  EXPECT_EQ(node.selected_ancestry_json(), "[]");
}

TEST_F(NodeReadyMethods, StepOnceAdvancesWhateverAutoStepSays) {
  node.set_auto_step(false);
  EXPECT_FALSE(node.auto_step());
  // Index 21 is step_once in the table's order, so this goes the way a script call does. It has to
  // be changed if a method is inserted before it.
  NODE_METHODS[21].invoke(node, {});
  EXPECT_EQ(node.tick(), 1);
}

}  // namespace
}  // namespace tavimor::node
