// The script-visible methods: each reads one thing of the node or its world and
// answers a fixed default when there is nothing to read.

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>

#include "tavimor/node/cell_world_node.hpp"
#include "tavimor/node/mouse_input.hpp"
#include "tavimor/node/node_methods.hpp"
#include "tavimor/node/reports.hpp"

namespace tavimor::node {
namespace {

using world::cell_stage::TICKS_PER_DAY;
using world::cell_stage::TICKS_PER_HOUR;
using world::cell_stage::TICKS_PER_MINUTE;
using world::cell_stage::TICKS_PER_SECOND;

// Tells scripts that there is no such cell, since 0 is not set apart as an empty id here.
constexpr std::int64_t NO_ID = -1;

// Unsigned world values reach scripts unchanged in a signed 64-bit int.
std::int64_t script_int(std::uint64_t value) { return static_cast<std::int64_t>(value); }

std::int64_t id_or_none(std::optional<EntityId> id) { return id ? script_int(*id) : NO_ID; }

using world::cell_stage::CellCold;
using world::cell_stage::CellHot;

// A field of a living cell's row; nullptr without a world, an id or such a cell.
template <typename T, typename Row>
const T* entry(const std::optional<CellWorld>& world, std::optional<EntityId> id, T Row::*field) {
  const Row* row = nullptr;
  if (world && id) {
    if constexpr (std::is_same_v<Row, CellHot>) {
      row = world->cells.hot_of(*id);
    } else {
      row = world->cells.cold_of(*id);
    }
  }
  return row ? &(row->*field) : nullptr;
}

// Numbers of a cell's field, 0 when it has none.
template <typename T>
std::int64_t value_or_zero(const T* value) {
  return value ? static_cast<std::int64_t>(*value) : 0;
}
template <typename T>
std::int64_t value_or_zero(const std::optional<T>* value) {
  return value && *value ? static_cast<std::int64_t>(**value) : 0;
}

// The pilot id is read just when has_pilot says there is one. An id from here does not prove that
// the cell is alive, so pilot_alive and pilot_id also look for its energy entry.
std::optional<EntityId> pilot_of(const std::optional<CellWorld>& world) {
  return world && world->has_pilot() ? std::optional(world->pilot_id) : std::nullopt;
}

const genome::Phenotype* selected_phenotype(const NodeState& state) {
  return entry(state.world, state.selected, &CellHot::phenotype);
}

// The member's address is formed just when the phenotype exists; a null phenotype gives 0 through
// value_or_zero. The same helper thus serves any numeric field.
template <typename Field>
std::int64_t phenotype_field(const genome::Phenotype* phenotype, Field genome::Phenotype::*field) {
  return value_or_zero(phenotype ? &(phenotype->*field) : nullptr);
}

// A cell without a phenotype is named as if it had NO_LOCOMOTION_MODE, so scripts get a word and
// not an empty string.
std::string mode_name(const genome::Phenotype* phenotype) {
  return std::string(cell_mode_name(phenotype ? phenotype->mode : genome::NO_LOCOMOTION_MODE));
}

std::uint64_t world_tick(const std::optional<CellWorld>& world) { return world ? world->tick : 0; }

std::array<std::int64_t, MAX_SIGNAL_PARAMETERS> signal_arguments(const NodeEvent& event) {
  struct Arguments {
    std::array<std::int64_t, MAX_SIGNAL_PARAMETERS> operator()(const SpeciesFounded& e) const {
      return {script_int(e.species), script_int(e.tick)};
    }
    std::array<std::int64_t, MAX_SIGNAL_PARAMETERS> operator()(const PilotChanged& e) const {
      return {id_or_none(e.previous), id_or_none(e.current)};
    }
    std::array<std::int64_t, MAX_SIGNAL_PARAMETERS> operator()(const SelectionChanged& e) const {
      return {id_or_none(e.cell)};
    }
    std::array<std::int64_t, MAX_SIGNAL_PARAMETERS> operator()(const FollowedCellDied& e) const {
      return {script_int(e.cell)};
    }
    std::array<std::int64_t, MAX_SIGNAL_PARAMETERS> operator()(const Extinct& e) const {
      return {script_int(e.tick)};
    }
    std::array<std::int64_t, MAX_SIGNAL_PARAMETERS> operator()(const ReplayFinished& e) const {
      return {e.differing_tick ? script_int(*e.differing_tick) : NO_ID};
    }
  };
  return std::visit(Arguments{}, event);
}

}  // namespace

std::int64_t CellWorldNode::tick() const { return script_int(world_tick(state_.world)); }

std::int64_t CellWorldNode::population() const {
  return state_.world ? script_int(state_.world->cells.size()) : 0;
}

std::int64_t CellWorldNode::species_count() const {
  return state_.world ? script_int(state_.world->representatives.size()) : 0;
}

std::int64_t CellWorldNode::max_generation() const {
  return state_.world ? std::int64_t{state_.world->max_generation()} : 0;
}

bool CellWorldNode::pilot_alive() const {
  return entry(state_.world, pilot_of(state_.world), &CellHot::energy) != nullptr;
}

std::int64_t CellWorldNode::pilot_energy() const {
  return value_or_zero(entry(state_.world, pilot_of(state_.world), &CellHot::energy));
}

std::int64_t CellWorldNode::pilot_generation() const {
  return value_or_zero(entry(state_.world, pilot_of(state_.world), &CellCold::generation));
}

std::int64_t CellWorldNode::pilot_speed() const {
  return phenotype_field(entry(state_.world, pilot_of(state_.world), &CellHot::phenotype),
                         &genome::Phenotype::speed);
}

std::int64_t CellWorldNode::resource_pool() const {
  return state_.world ? state_.world->resource_pool() : 0;
}

std::string CellWorldNode::dominant_traits_summary() const {
  if (!state_.world) return {};
  return traits_summary(state_.world->cells.size(), state_.world->cells.hot());
}

std::int64_t CellWorldNode::speciation_event_count() const {
  return state_.world ? script_int(state_.world->speciation_events.size()) : 0;
}

// The value goes to the world if there is one and otherwise to the node's own state, and hazard()
// chooses in the same way. Setting it while a world exists leaves the node's own value unchanged.
void CellWorldNode::set_hazard(std::int64_t hazard) {
  (state_.world ? state_.world->hazard : state_.hazard) = hazard;
}

std::int64_t CellWorldNode::hazard() const {
  return state_.world ? state_.world->hazard : state_.hazard;
}

// Days count from 0, and no world reads as tick 0.
std::int64_t CellWorldNode::day() const {
  return script_int(world_tick(state_.world) / TICKS_PER_DAY);
}

std::int64_t CellWorldNode::hour() const {
  // The operators run left to right: the remainder gives the ticks since the day began, and the
  // division turns them into whole hours. Minutes and seconds follow the same pattern with the
  // next smaller units.
  return script_int(world_tick(state_.world) % TICKS_PER_DAY / TICKS_PER_HOUR);
}

std::int64_t CellWorldNode::minute() const {
  return script_int(world_tick(state_.world) % TICKS_PER_HOUR / TICKS_PER_MINUTE);
}

std::int64_t CellWorldNode::second() const {
  return script_int(world_tick(state_.world) % TICKS_PER_MINUTE / TICKS_PER_SECOND);
}

// Without a world it counts as day.
bool CellWorldNode::is_daytime() const { return !state_.world || state_.world->is_daytime(); }

void CellWorldNode::set_auto_step(bool on) { state_.auto_step = on; }

void CellWorldNode::set_speed_multiplier(std::int64_t multiplier) {
  // Zero and negative values become 1, so the multiplier can neither stop nor reverse time.
  state_.speed_multiplier = std::max<std::int64_t>(multiplier, 1);
}

bool CellWorldNode::auto_step() const { return state_.auto_step; }

void CellWorldNode::step_once() { state_.playback ? replay_tick() : advance(); }

std::int64_t CellWorldNode::selected_id() const {
  return entry(state_.world, state_.selected, &CellHot::energy) ? script_int(*state_.selected)
                                                                : NO_ID;
}

// With nothing selected, the current follow target stays as it is. Clearing manual_camera is
// needed because ease_camera returns early while it is set, and the view would not move to the
// cell.
void CellWorldNode::follow_selected() {
  if (!state_.selected) return;
  state_.followed = state_.selected;
  state_.manual_camera = false;
}

// Leaves manual_camera alone, so a view the user has moved stays under manual control.
void CellWorldNode::stop_following() { state_.followed.reset(); }

std::int64_t CellWorldNode::followed_id() const { return id_or_none(state_.followed); }

// Reading also clears the stored id, so one death is reported once and the next call gives -1
// unless another death has been recorded. The age returned by followed_death_age is not reset
// here.
std::int64_t CellWorldNode::take_followed_death_id() {
  return id_or_none(std::exchange(state_.followed_death, std::nullopt));
}

std::int64_t CellWorldNode::followed_death_age() const {
  return script_int(state_.followed_death_age);
}

std::int64_t CellWorldNode::selected_species() const {
  if (!state_.world || !state_.selected) return NO_ID;
  return value_or_zero(entry(state_.world, state_.selected, &CellCold::species));
}

std::int64_t CellWorldNode::selected_age_seconds() const {
  const std::uint64_t* birth = entry(state_.world, state_.selected, &CellCold::birth_tick);
  return birth ? script_int(age_seconds(world_tick(state_.world), *birth)) : 0;
}

std::int64_t CellWorldNode::selected_energy() const {
  return value_or_zero(entry(state_.world, state_.selected, &CellHot::energy));
}

std::int64_t CellWorldNode::selected_vision() const {
  return phenotype_field(selected_phenotype(state_), &genome::Phenotype::vision);
}

std::int64_t CellWorldNode::selected_hearing() const {
  return phenotype_field(selected_phenotype(state_), &genome::Phenotype::hearing);
}

std::int64_t CellWorldNode::selected_smell() const {
  return phenotype_field(selected_phenotype(state_), &genome::Phenotype::smell);
}

std::int64_t CellWorldNode::selected_organelles() const {
  return phenotype_field(selected_phenotype(state_), &genome::Phenotype::organelles);
}

std::int64_t CellWorldNode::selected_limbs() const {
  return phenotype_field(selected_phenotype(state_), &genome::Phenotype::limbs);
}

std::string CellWorldNode::selected_mode() const { return mode_name(selected_phenotype(state_)); }

std::string CellWorldNode::selected_genes_json() const {
  if (!state_.world || !state_.selected) return "[]";
  const auto summaries = state_.world->gene_summaries(*state_.selected);
  // An empty optional and an empty list both come out as "[]", so scripts can always parse the
  // result.
  return summaries ? genes_json(*summaries) : "[]";
}

std::string CellWorldNode::selected_ancestry_json() const {
  if (!state_.world || !state_.selected) return "[]";
  return ancestry_json(state_.world->ancestors_of(*state_.selected));
}

std::int64_t CellWorldNode::speed_multiplier() const { return state_.speed_multiplier; }

// Seeds above the signed range reach scripts as negative ints and back unchanged.
void CellWorldNode::set_seed(std::int64_t seed) { state_.seed = static_cast<std::uint64_t>(seed); }

std::int64_t CellWorldNode::seed() const { return script_int(state_.seed); }

void CellWorldNode::set_founders(std::int64_t founders) {
  // The clamp runs on the 64-bit value before it is narrowed. Without it, -5 would wrap to a huge
  // unsigned count; here it becomes 0.
  state_.founders = static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(founders, 0, world::cell_stage::POPULATION_CAP));
}

std::int64_t CellWorldNode::founders() const { return std::int64_t{state_.founders}; }

SignalCall signal_call(const NodeEvent& event) {
  // The variant's index selects the signal, so NODE_SIGNALS must list its entries in the same
  // order as the alternatives of NodeEvent. The returned call points into that table and does not
  // copy the entry.
  return {&NODE_SIGNALS[event.index()], signal_arguments(event)};
}

std::int64_t CellWorldNode::species_founded_total() const {
  return script_int(state_.species_founded_total);
}

std::vector<std::int64_t> CellWorldNode::cell_ids() const {
  std::vector<std::int64_t> ids;
  if (!state_.world) return ids;
  ids.reserve(state_.world->cells.size());
  for (const EntityId id : state_.world->cells.ids()) ids.push_back(script_int(id));
  return ids;
}

ScriptDictionary CellWorldNode::cell_info(std::int64_t id) const {
  if (!state_.world || id < 0 || !state_.world->cells.contains(static_cast<EntityId>(id)))
    return {};
  const std::optional<EntityId> cell = static_cast<EntityId>(id);
  const auto vector_of = [&](const Vec2i CellHot::*field) {
    const Vec2i* v = entry(state_.world, cell, field);
    return v ? Vec2f{static_cast<float>(v->x), static_cast<float>(v->y)} : Vec2f{};
  };
  const genome::Phenotype* phenotype = entry(state_.world, cell, &CellHot::phenotype);
  const std::uint64_t* birth = entry(state_.world, cell, &CellCold::birth_tick);
  return {
      {"id", id},
      {"position", vector_of(&CellHot::position)},
      {"velocity", vector_of(&CellHot::velocity)},
      {"energy", value_or_zero(entry(state_.world, cell, &CellHot::energy))},
      {"species", value_or_zero(entry(state_.world, cell, &CellCold::species))},
      {"generation", value_or_zero(entry(state_.world, cell, &CellCold::generation))},
      {"age_seconds", birth ? script_int(age_seconds(world_tick(state_.world), *birth)) : 0},
      {"mode", mode_name(phenotype)},
      {"speed", phenotype_field(phenotype, &genome::Phenotype::speed)},
      {"vision", phenotype_field(phenotype, &genome::Phenotype::vision)},
      {"hearing", phenotype_field(phenotype, &genome::Phenotype::hearing)},
      {"smell", phenotype_field(phenotype, &genome::Phenotype::smell)},
      {"organelles", phenotype_field(phenotype, &genome::Phenotype::organelles)},
      {"limbs", phenotype_field(phenotype, &genome::Phenotype::limbs)},
  };
}

std::int64_t CellWorldNode::cell_at(Vec2f local_position) const {
  if (!state_.world) return NO_ID;
  return id_or_none(pick_cell(*state_.world, view(), local_position));
}

Vec2f CellWorldNode::world_to_local(Vec2f world_position) const {
  return view().to_screen(world_position);
}

Vec2f CellWorldNode::local_to_world(Vec2f local_position) const {
  return view().to_world(local_position);
}

std::int64_t CellWorldNode::pilot_id() const {
  const std::optional<EntityId> pilot = pilot_of(state_.world);
  return entry(state_.world, pilot, &CellHot::energy) ? script_int(*pilot) : NO_ID;
}

// Any value but SCRIPT's is the pointer, the default.
void CellWorldNode::set_pilot_input(std::int64_t input) {
  state_.pilot_input = input == static_cast<std::int64_t>(PilotInput::Script) ? PilotInput::Script
                                                                              : PilotInput::Pointer;
}

std::int64_t CellWorldNode::pilot_input() const {
  return static_cast<std::int64_t>(state_.pilot_input);
}

// An axis the area cannot take (not above zero, not finite) is kept as zero:
// the viewport's.
void CellWorldNode::set_view_size(Vec2f size) {
  const auto extent = [](float axis) { return std::isfinite(axis) && axis > 0.0f ? axis : 0.0f; };
  state_.view_size = {extent(size.x), extent(size.y)};
}

Vec2f CellWorldNode::view_size() const { return state_.view_size; }

Vec2f CellWorldNode::view_area() const { return state_.view_area(engine_->viewport_size()); }

}  // namespace tavimor::node
