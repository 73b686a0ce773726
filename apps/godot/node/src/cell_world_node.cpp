#include "tavimor/node/cell_world_node.hpp"

#include <cmath>
#include <unordered_map>
#include <utility>
#include <variant>

#include "tavimor/node/cell_painter.hpp"
#include "tavimor/node/frame_loop.hpp"
#include "tavimor/node/mouse_input.hpp"
#include "tavimor/node/scene_painter.hpp"
#include "tavimor/world/state_dump.hpp"
#include "tavimor/world_io/save_format.hpp"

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

void note_followed_age(NodeState& state) {
  const CellWorld& world = *state.world;
  const world::cell_stage::CellCold* cell = world.cells.cold_of(*state.followed);
  state.followed_age = cell ? age_seconds(world.tick, cell->birth_tick) : 0;
}

void track_followed(NodeState& state) {
  if (!state.followed) return;
  if (state.world->cells.contains(*state.followed)) {
    note_followed_age(state);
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

// Compares with the last pilot reported, so repeated calls queue nothing. A missing world or a
// dead pilot both count as none.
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

// A point of the viewport in the node's own pixels.
Vec2f to_local(const EngineServices& engine, Vec2f viewport_point) {
  return engine.canvas_transform().inverse().apply(viewport_point);
}

// Points the pilot at the world spot under the mouse; skipped for a frame
// without a viewport. A pointer on the game's GUI is not steering: the pilot
// idles there as under a script's zero direction.
void steer_by_pointer(CellWorld& world, const EngineServices& engine, const ViewTransform& view) {
  const std::optional<Vec2f> pointer = engine.mouse_position();
  if (!pointer) return;
  const world::cell_stage::CellHot* pilot = world.cells.hot_of(world.pilot_id);
  if (!pilot) return;
  if (engine.pointer_over_gui()) {
    world.set_pilot_intent(0, 0);
    return;
  }
  const Vec2i target = pilot_target(view, to_local(engine, *pointer));
  world.set_pilot_intent(target.x - pilot->position.x, target.y - pilot->position.y);
}

// Applied each frame as the pointer is, so an heir takes the same steering.
// A replay steers by its own inputs.
void steer_by_script(NodeState& state) {
  if (state.pilot_input != PilotInput::Script || !state.world || state.playback) return;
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
  // A game loaded or a replay given before the node entered the tree is the
  // world it plays.
  if (state_.world) return;
  CellWorld fresh(state_.seed, state_.founders);
  if (state_.recorder) state_.recorder->new_world(fresh, {state_.seed, state_.founders});
  fresh.hazard = state_.hazard;
  const std::optional<EntityId> pilot = world::cell_stage::designate_pilot(fresh);
  if (state_.recorder && pilot) state_.recorder->designated(fresh);
  state_.followed =
      pilot ? pilot : (fresh.has_pilot() ? std::optional(fresh.pilot_id) : std::nullopt);
  state_.world = std::move(fresh);
  announce_pilot(state_);
}

void CellWorldNode::process(double delta) {
  std::int64_t ticks_per_second = state_.speed_multiplier;
  if (state_.world) {
    if (const std::optional<EntityId> pilot = living_pilot(*state_.world)) {
      // A replay runs at the multiplier's pace, pilot or not.
      if (!state_.playback) {
        if (state_.pilot_input == PilotInput::Pointer) {
          steer_by_pointer(*state_.world, *engine_, view());
        } else {
          steer_by_script(state_);
        }
        ticks_per_second = 1;
      }
      state_.followed = pilot;
    }
  }
  if (state_.auto_step) {
    const std::uint32_t due = schedule_ticks(state_.tick_accumulator, delta, ticks_per_second);
    if (due > 0) snapshot_previous_positions();
    const bool replaying = state_.playback.has_value();
    // A replay that ends leaves the rest of the frame to the player.
    for (std::uint32_t i = 0; i < due && replaying == state_.playback.has_value(); ++i) {
      replaying ? replay_tick() : advance();
    }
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
  if (state_.recorder) state_.recorder->before_tick(*state_.world);
  state_.world->step();
  if (state_.recorder) state_.recorder->after_tick(*state_.world);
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
  // Copied before pop_front, which destroys the element.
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

// The direction is kept even when it cannot be applied now; process applies it again each frame in
// script mode.
void CellWorldNode::steer_pilot(Vec2f direction) {
  state_.script_direction = direction;
  steer_by_script(state_);
}

void CellWorldNode::release_pilot() {
  if (!state_.world) return;
  state_.world->pilot_intent.kind = world::cell_stage::PilotIntent::Kind::None;
  if (state_.recorder) state_.recorder->released(*state_.world);
  announce_pilot(state_);
}

namespace {

// A node as construction left it, but for what the game set, the events and
// counts it has yet to hear of and the recording; a replay ends with it.
NodeState carried_over(NodeState& state) {
  NodeState next;
  next.speed_multiplier = state.speed_multiplier;
  next.auto_step = state.auto_step;
  next.seed = state.seed;
  next.founders = state.founders;
  next.hazard = state.world ? state.world->hazard : state.hazard;
  next.pilot_input = state.pilot_input;
  next.script_direction = state.script_direction;
  next.view_size = state.view_size;
  next.events = std::move(state.events);
  next.species_founded_total = state.species_founded_total;
  next.announced_pilot = state.announced_pilot;
  next.announced_selection = state.announced_selection;
  next.recorder = std::move(state.recorder);
  return next;
}

world_io::SavedNode saved_node(const NodeState& state) {
  return {state.seed,
          state.founders,
          state.auto_step,
          state.speed_multiplier,
          state.pilot_input == PilotInput::Script,
          {state.script_direction.x, state.script_direction.y},
          state.selected,
          state.followed,
          {state.camera_center.x, state.camera_center.y},
          state.zoom,
          state.manual_camera,
          state.species_founded_total};
}

void restore(NodeState& state, const world_io::SavedNode& saved) {
  state.seed = saved.seed;
  state.founders = saved.founders;
  state.auto_step = saved.auto_step;
  state.speed_multiplier = saved.speed_multiplier;
  state.pilot_input = saved.script_pilot ? PilotInput::Script : PilotInput::Pointer;
  state.script_direction = {saved.script_direction.x, saved.script_direction.y};
  state.selected = saved.selected;
  state.followed = saved.followed;
  state.camera_center = {saved.camera_center.x, saved.camera_center.y};
  state.zoom = saved.zoom;
  state.manual_camera = saved.manual_camera;
  state.species_founded_total = saved.species_founded_total;
}

}  // namespace

void CellWorldNode::new_world(std::int64_t seed, std::int64_t founders) {
  state_ = carried_over(state_);
  set_seed(seed);
  set_founders(founders);
  ready();
  announce_selection(state_);
}

ScriptBytes CellWorldNode::save_state() const {
  if (!state_.world) {
    engine_->report_error("save_state", "there is no world before the node is ready");
    return {};
  }
  const std::string save =
      world_io::write_save(saved_node(state_), world_io::dump_file(*state_.world));
  return {save.begin(), save.end()};
}

// A plain dump keeps what the game set, as new_world does, and follows the
// pilot, as ready does. Nothing changes before the whole save is read.
std::int64_t CellWorldNode::load_state(const ScriptBytes& data) {
  // The recording could not say where its world went.
  if (state_.recorder) {
    engine_->report_error("load_state", "recording is on; stop it first");
    return ENGINE_ERR_BUSY;
  }
  auto read = world_io::read_save(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), SAVE_END_TICK);
  if (const auto* error = std::get_if<world_io::SaveError>(&read)) {
    engine_->report_error("load_state", error->message);
    return error->problem == world_io::SaveProblem::Malformed ? ENGINE_ERR_FILE_CORRUPT
                                                              : ENGINE_ERR_INVALID_DATA;
  }
  world_io::LoadedSave& loaded = std::get<world_io::LoadedSave>(read);
  NodeState next = carried_over(state_);
  next.world = std::move(loaded.world);
  if (loaded.node) {
    restore(next, *loaded.node);
  } else {
    next.followed = living_pilot(*next.world);
  }
  next.hazard = next.world->hazard;
  if (next.followed) note_followed_age(next);
  state_ = std::move(next);
  snapshot_previous_positions();
  announce_pilot(state_);
  announce_selection(state_);
  return ENGINE_OK;
}

void CellWorldNode::start_recording() {
  if (!state_.world) {
    engine_->report_error("start_recording", "the node has no world yet; call it once it is ready");
    return;
  }
  if (state_.playback) {
    engine_->report_error("start_recording", "a replay is playing");
    return;
  }
  state_.recorder.emplace(*state_.world, world_io::ReplayGenesis{state_.seed, state_.founders});
}

ScriptBytes CellWorldNode::stop_recording() {
  if (!state_.recorder || !state_.world) {
    engine_->report_error("stop_recording", "recording is not on");
    return {};
  }
  const std::string text = world_io::write_replay(state_.recorder->finish(*state_.world));
  state_.recorder.reset();
  return {text.begin(), text.end()};
}

std::int64_t CellWorldNode::play_replay(const ScriptBytes& data) {
  const auto refuse = [&](std::string_view problem, std::int64_t error) {
    engine_->report_error("play_replay", problem);
    return error;
  };
  if (state_.recorder) return refuse("recording is on; stop it first", ENGINE_ERR_BUSY);
  auto read = world_io::read_replay(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (const auto* error = std::get_if<world_io::LoadError>(&read))
    return refuse(error->message, ENGINE_ERR_INVALID_DATA);
  world_io::Replay& replay = std::get<world_io::Replay>(read);
  auto started = world_io::replay_start_world(replay);
  if (const auto* error = std::get_if<world_io::LoadError>(&started))
    return refuse(error->message, ENGINE_ERR_INVALID_DATA);
  state_ = carried_over(state_);
  if (const auto* genesis = std::get_if<world_io::ReplayGenesis>(&replay.start)) {
    state_.seed = genesis->seed;
    state_.founders = genesis->founders;
  }
  state_.world = std::move(std::get<CellWorld>(started));
  state_.playback = ReplayPlayback{std::move(replay), {}};
  settle_replay();
  announce_selection(state_);
  return ENGINE_OK;
}

void CellWorldNode::replay_tick() {
  advance();
  settle_replay();
}

void CellWorldNode::settle_replay() {
  while (state_.playback) {
    const world_io::ReplayStep step =
        world_io::next_replay_step(state_.playback->replay, state_.playback->cursor, *state_.world);
    announce_pilot(state_);
    if (std::holds_alternative<world_io::replay_step::Tick>(step)) return;
    if (const auto* fresh = std::get_if<world_io::replay_step::NewWorld>(&step)) {
      std::optional<ReplayPlayback> playback = std::move(state_.playback);
      state_ = carried_over(state_);
      state_.playback = std::move(playback);
      state_.seed = fresh->genesis.seed;
      state_.founders = fresh->genesis.founders;
      state_.world.emplace(fresh->genesis.seed, fresh->genesis.founders);
      announce_selection(state_);
    } else if (const auto* diverged = std::get_if<world_io::replay_step::Diverged>(&step)) {
      engine_->report_error("play_replay", world_io::divergence_line(*diverged));
      finish_replay(diverged->tick);
    } else {
      finish_replay(std::nullopt);
    }
  }
}

void CellWorldNode::finish_replay(std::optional<std::uint64_t> differing_tick) {
  state_.playback.reset();
  state_.events.emplace_back(ReplayFinished{differing_tick});
}

// Positions and headings are taken together, as interpolate_pose blends both over the same span.
void CellWorldNode::snapshot_previous_positions() {
  if (!state_.world) return;
  state_.previous_positions = positions_by_id(*state_.world);
  state_.previous_headings = state_.headings;
}

void CellWorldNode::draw() {
  if (!state_.world) return;
  const std::vector<CellLook> looks = gather_cell_looks(*state_.world);
  const Vec2f area = view_area();
  const ViewTransform view = state_.view(area);
  const CellWorld& world = *state_.world;
  frame_.clear();
  draw_background(frame_, area, world.is_daytime());
  draw_ambient_particles(frame_, area, engine_->ticks_msec());
  draw_resource_points(frame_, view, world.resource_points);
  draw_shelters(frame_, view, world.shelter_points);
  draw_cells(frame_, state_, view, looks);
  draw_death_markers(frame_, view, state_.death_markers, engine_->ticks_msec());
  frame_.finish();
  if (frame_.empty()) return;
  engine_->draw_triangles(frame_.points(), frame_.colours(), frame_.indices());
}

void CellWorldNode::unhandled_input(const InputEvent& event) {
  const InputEvent local = std::visit(
      [&](auto mouse) -> InputEvent {
        mouse.position = to_local(*engine_, mouse.position);
        return mouse;
      },
      event);
  handle_mouse(state_, view_area(), local);
  announce_selection(state_);
}

}  // namespace tavimor::node
