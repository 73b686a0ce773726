#include "tavimor/node/cell_world_node.hpp"

#include <cmath>
#include <unordered_map>
#include <utility>

#include "tavimor/node/cell_painter.hpp"
#include "tavimor/node/frame_loop.hpp"
#include "tavimor/node/mouse_input.hpp"
#include "tavimor/node/scene_painter.hpp"

namespace tavimor::node {
namespace {

std::unordered_map<EntityId, Vec2i> positions_by_id(const CellWorld& world) {
  std::unordered_map<EntityId, Vec2i> positions;
  positions.reserve(world.cells.size());
  for (std::size_t row = 0; row < world.cells.size(); ++row) {
    positions.emplace(world.cells.id(row), world.cells.hot()[row].position);
  }
  return positions;
}

std::optional<EntityId> living_pilot(const CellWorld& world) {
  if (!world.has_pilot() || !world.cells.contains(world.pilot_id)) return std::nullopt;
  return world.pilot_id;
}

void update_headings(NodeState& state, const std::unordered_map<EntityId, Vec2i>& before) {
  const CellWorld& world = *state.world;
  for (std::size_t row = 0; row < world.cells.size(); ++row) {
    const EntityId id = world.cells.id(row);
    const Vec2i position = world.cells.hot()[row].position;
    const auto old = before.find(id);
    if (old == before.end() || old->second == position) continue;
    const auto dx = static_cast<float>(position.x - old->second.x);
    const auto dy = static_cast<float>(position.y - old->second.y);
    state.headings[id] = std::atan2(dy, dx);
  }
  std::erase_if(state.headings,
                [&](const auto& entry) { return !world.cells.contains(entry.first); });
}

void mark_deaths(NodeState& state, const std::unordered_map<EntityId, Vec2i>& before,
                 std::uint64_t now_msec) {
  for (const auto& [id, position] : before) {
    if (!state.world->cells.contains(id))
      state.death_markers.push_back({position.x, position.y, now_msec});
  }
}

void track_followed(NodeState& state) {
  if (!state.followed) return;
  const CellWorld& world = *state.world;
  if (const world::cell_stage::CellCold* cell = world.cells.cold_of(*state.followed)) {
    state.followed_age = age_seconds(world.tick, cell->birth_tick);
    return;
  }
  state.events.emplace_back(FollowedCellDied{*state.followed});
  state.followed_death = std::exchange(state.followed, std::nullopt);
  state.followed_death_age = state.followed_age;
}

void queue_species_founded(NodeState& state) {
  for (const world::cell_stage::SpeciationEvent& founded : state.world->speciation_events) {
    state.events.emplace_back(SpeciesFounded{founded.species, founded.tick});
  }
  state.species_founded_total += state.world->speciation_events.size();
}

void announce_pilot(NodeState& state) {
  const std::optional<EntityId> now = state.world ? living_pilot(*state.world) : std::nullopt;
  if (now == state.announced_pilot) return;
  state.events.emplace_back(PilotChanged{state.announced_pilot, now});
  state.announced_pilot = now;
}

// A selected cell that died counts as none, though `selected` keeps its id.
void announce_selection(NodeState& state) {
  const bool living = state.world && state.selected && state.world->cells.contains(*state.selected);
  const std::optional<EntityId> now = living ? state.selected : std::nullopt;
  if (now == state.announced_selection) return;
  state.events.emplace_back(SelectionChanged{now});
  state.announced_selection = now;
}

// Points the pilot at the world spot under the mouse; skipped for a frame
// without a viewport.
void steer_by_pointer(CellWorld& world, const EngineServices& engine, const ViewTransform& view) {
  const std::optional<Vec2f> pointer = engine.mouse_position();
  if (!pointer) return;
  const world::cell_stage::CellHot* pilot = world.cells.hot_of(world.pilot_id);
  if (!pilot) return;
  const Vec2i target = pilot_target(view, *pointer);
  world.set_pilot_intent(target.x - pilot->position.x, target.y - pilot->position.y);
}

// Applied each frame as the pointer is, so an heir takes the same steering.
void steer_by_script(NodeState& state) {
  if (state.pilot_input != PilotInput::Script || !state.world) return;
  if (!living_pilot(*state.world)) return;
  const Vec2i intent = script_intent(state.script_direction);
  state.world->set_pilot_intent(intent.x, intent.y);
}

std::optional<Vec2i> followed_position(const NodeState& state) {
  if (!state.world || !state.followed) return std::nullopt;
  const world::cell_stage::CellHot* cell = state.world->cells.hot_of(*state.followed);
  return cell ? std::optional(cell->position) : std::nullopt;
}

void draw_cells(Canvas& canvas, const NodeState& state, const ViewTransform& view,
                const std::vector<CellLook>& looks) {
  const CellWorld& world = *state.world;
  const float fraction = interpolation_fraction(state.tick_accumulator, state.speed_multiplier);
  const auto clock = static_cast<float>(world.tick);
  for (const CellLook& look : looks) {
    const CellMarks marks{world.has_pilot() && world.pilot_id == look.id,
                          state.selected == look.id};
    draw_cell(canvas, look, interpolate_pose(state, view, look, fraction), clock, marks);
  }
}

}  // namespace

void CellWorldNode::ready() {
  CellWorld fresh(state_.seed, state_.founders);
  fresh.hazard = state_.hazard;
  const std::optional<EntityId> pilot = world::cell_stage::designate_pilot(fresh);
  state_.followed =
      pilot ? pilot : (fresh.has_pilot() ? std::optional(fresh.pilot_id) : std::nullopt);
  state_.world = std::move(fresh);
  announce_pilot(state_);
}

void CellWorldNode::process(double delta) {
  std::int64_t ticks_per_second = state_.speed_multiplier;
  if (state_.world) {
    if (const std::optional<EntityId> pilot = living_pilot(*state_.world)) {
      if (state_.pilot_input == PilotInput::Pointer) {
        steer_by_pointer(*state_.world, *engine_, state_.view(engine_->viewport_size()));
      } else {
        steer_by_script(state_);
      }
      state_.followed = pilot;
      ticks_per_second = 1;
    }
  }
  if (state_.auto_step) {
    const std::uint32_t due = schedule_ticks(state_.tick_accumulator, delta, ticks_per_second);
    if (due > 0) snapshot_previous_positions();
    for (std::uint32_t i = 0; i < due; ++i) advance();
  }
  // The engine skips drawing a hidden node, so faded markers go here too.
  prune_death_markers(state_.death_markers, engine_->ticks_msec());
  ease_camera(state_, followed_position(state_));
  engine_->queue_redraw();
}

void CellWorldNode::advance() {
  if (!state_.world) return;
  const std::unordered_map<EntityId, Vec2i> before = positions_by_id(*state_.world);
  const bool populated = !state_.world->cells.empty();
  state_.world->step();
  update_headings(state_, before);
  mark_deaths(state_, before, engine_->ticks_msec());
  // One tick's events in a fixed order: foundings, the followed cell's
  // death, the pilot, the selection, the end of all life.
  queue_species_founded(state_);
  track_followed(state_);
  announce_pilot(state_);
  announce_selection(state_);
  if (populated && state_.world->cells.empty()) {
    state_.events.emplace_back(Extinct{state_.world->tick});
  }
}

std::optional<NodeEvent> CellWorldNode::take_event() {
  if (state_.events.empty()) return std::nullopt;
  const NodeEvent oldest = state_.events.front();
  state_.events.pop_front();
  return oldest;
}

void CellWorldNode::deselect() {
  state_.selected.reset();
  announce_selection(state_);
}

bool CellWorldNode::select_cell(std::int64_t id) {
  if (!state_.world || id < 0 || !state_.world->cells.contains(static_cast<EntityId>(id)))
    return false;
  state_.selected = static_cast<EntityId>(id);
  announce_selection(state_);
  return true;
}

void CellWorldNode::steer_pilot(Vec2f direction) {
  state_.script_direction = direction;
  steer_by_script(state_);
}

void CellWorldNode::release_pilot() {
  if (!state_.world) return;
  state_.world->pilot_intent.kind = world::cell_stage::PilotIntent::Kind::None;
  announce_pilot(state_);
}

// A node as construction left it, but for what the game set and the events
// and counts it has yet to hear of.
void CellWorldNode::new_world(std::int64_t seed, std::int64_t founders) {
  NodeState next;
  next.speed_multiplier = state_.speed_multiplier;
  next.auto_step = state_.auto_step;
  next.hazard = hazard();
  next.pilot_input = state_.pilot_input;
  next.script_direction = state_.script_direction;
  next.events = std::move(state_.events);
  next.species_founded_total = state_.species_founded_total;
  next.announced_pilot = state_.announced_pilot;
  next.announced_selection = state_.announced_selection;
  state_ = std::move(next);
  set_seed(seed);
  set_founders(founders);
  ready();
  announce_selection(state_);
}

void CellWorldNode::snapshot_previous_positions() {
  if (!state_.world) return;
  state_.previous_positions = positions_by_id(*state_.world);
  state_.previous_headings = state_.headings;
}

void CellWorldNode::draw() {
  if (!state_.world) return;
  const std::vector<CellLook> looks = gather_cell_looks(*state_.world);
  const Vec2f viewport = engine_->viewport_size();
  const ViewTransform view = state_.view(viewport);
  const CellWorld& world = *state_.world;
  frame_.clear();
  draw_background(frame_, viewport, world.is_daytime());
  draw_ambient_particles(frame_, viewport, engine_->ticks_msec());
  draw_resource_points(frame_, view, world.resource_points);
  draw_shelters(frame_, view, world.shelter_points);
  draw_cells(frame_, state_, view, looks);
  draw_death_markers(frame_, view, state_.death_markers, engine_->ticks_msec());
  frame_.finish();
  if (frame_.empty()) return;
  engine_->draw_triangles(frame_.points(), frame_.colours(), frame_.indices());
}

void CellWorldNode::unhandled_input(const InputEvent& event) {
  handle_mouse(state_, engine_->viewport_size(), event);
  announce_selection(state_);
}

}  // namespace tavimor::node
