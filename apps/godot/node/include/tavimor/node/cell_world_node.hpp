#pragma once
// The engine node's behaviour: it owns the cell world, runs it in real time,
// draws it, answers the mouse and the game's script calls. The binding creates
// one per engine object, hands it the engine's services and forwards the four
// callbacks and the script methods of node_methods.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tavimor/node/engine_services.hpp"
#include "tavimor/node/frame_geometry.hpp"
#include "tavimor/node/node_state.hpp"

namespace tavimor::node {

// What a dictionary holds under each key.
using ScriptField = std::variant<std::int64_t, Vec2f, std::string>;
// Keys in the order the script sees them.
using ScriptDictionary = std::vector<std::pair<std::string_view, ScriptField>>;
using ScriptBytes = std::vector<std::uint8_t>;

// The engine's Error codes that the saves and replays answer.
inline constexpr std::int64_t ENGINE_OK = 0;
inline constexpr std::int64_t ENGINE_ERR_FILE_CORRUPT = 16;
inline constexpr std::int64_t ENGINE_ERR_INVALID_DATA = 30;
inline constexpr std::int64_t ENGINE_ERR_BUSY = 44;

// The furthest tick a loaded world is checked to reach (2748779068, some 17
// years at 1x): the id counter carries any world this far, since no more
// than POPULATION_CAP cells are born a tick. The node runs on past it
// unchecked, as from genesis.
inline constexpr std::uint64_t SAVE_END_TICK =
    world::cell_stage::AncestryLog::ID_LIMIT / world::cell_stage::POPULATION_CAP - 1;

class CellWorldNode {
 public:
  // The services must outlive the node.
  explicit CellWorldNode(EngineServices& engine)
      : engine_(&engine), frame_(engine.frame_storage()) {}

  // Engine callbacks.
  void ready();
  void process(double delta);
  void draw();
  void unhandled_input(const InputEvent& event);

  // One world tick with the node's bookkeeping.
  void advance();
  // The start state that drawing interpolates from.
  void snapshot_previous_positions();

  // The oldest event not yet taken; one at a time, so that an event a
  // handler of an earlier one causes still comes after those before it.
  std::optional<NodeEvent> take_event();

  [[nodiscard]] const NodeState& state() const { return state_; }
  NodeState& state() { return state_; }

  // Script methods, in registration order.
  [[nodiscard]] std::int64_t tick() const;
  [[nodiscard]] std::int64_t population() const;
  [[nodiscard]] std::int64_t species_count() const;
  [[nodiscard]] std::int64_t max_generation() const;
  [[nodiscard]] bool pilot_alive() const;
  [[nodiscard]] std::int64_t pilot_energy() const;
  [[nodiscard]] std::int64_t pilot_generation() const;
  [[nodiscard]] std::int64_t pilot_speed() const;
  [[nodiscard]] std::int64_t resource_pool() const;
  [[nodiscard]] std::string dominant_traits_summary() const;
  [[nodiscard]] std::int64_t speciation_event_count() const;
  void set_hazard(std::int64_t hazard);
  [[nodiscard]] std::int64_t hazard() const;
  [[nodiscard]] std::int64_t day() const;
  [[nodiscard]] std::int64_t hour() const;
  [[nodiscard]] std::int64_t minute() const;
  [[nodiscard]] std::int64_t second() const;
  [[nodiscard]] bool is_daytime() const;
  void set_auto_step(bool on);
  void set_speed_multiplier(std::int64_t multiplier);
  [[nodiscard]] bool auto_step() const;
  void step_once();
  [[nodiscard]] std::int64_t selected_id() const;
  void deselect();
  void follow_selected();
  void stop_following();
  [[nodiscard]] std::int64_t followed_id() const;
  std::int64_t take_followed_death_id();
  [[nodiscard]] std::int64_t followed_death_age() const;
  [[nodiscard]] std::int64_t selected_species() const;
  [[nodiscard]] std::int64_t selected_age_seconds() const;
  [[nodiscard]] std::int64_t selected_energy() const;
  [[nodiscard]] std::int64_t selected_vision() const;
  [[nodiscard]] std::int64_t selected_hearing() const;
  [[nodiscard]] std::int64_t selected_smell() const;
  [[nodiscard]] std::int64_t selected_organelles() const;
  [[nodiscard]] std::int64_t selected_limbs() const;
  [[nodiscard]] std::string selected_mode() const;
  [[nodiscard]] std::string selected_genes_json() const;
  [[nodiscard]] std::string selected_ancestry_json() const;
  [[nodiscard]] std::int64_t speed_multiplier() const;
  void set_seed(std::int64_t seed);
  [[nodiscard]] std::int64_t seed() const;
  void set_founders(std::int64_t founders);
  [[nodiscard]] std::int64_t founders() const;
  [[nodiscard]] std::int64_t species_founded_total() const;
  bool select_cell(std::int64_t id);
  [[nodiscard]] std::vector<std::int64_t> cell_ids() const;
  [[nodiscard]] ScriptDictionary cell_info(std::int64_t id) const;
  [[nodiscard]] std::int64_t cell_at(Vec2f local_position) const;
  [[nodiscard]] Vec2f world_to_local(Vec2f world_position) const;
  [[nodiscard]] Vec2f local_to_world(Vec2f local_position) const;
  [[nodiscard]] std::int64_t pilot_id() const;
  void set_pilot_input(std::int64_t input);
  [[nodiscard]] std::int64_t pilot_input() const;
  void steer_pilot(Vec2f direction);
  void release_pilot();
  void new_world(std::int64_t seed, std::int64_t founders);
  void set_view_size(Vec2f size);
  [[nodiscard]] Vec2f view_size() const;
  [[nodiscard]] ScriptBytes save_state() const;
  std::int64_t load_state(const ScriptBytes& data);
  void start_recording();
  ScriptBytes stop_recording();
  std::int64_t play_replay(const ScriptBytes& data);

 private:
  // The area the node fills now, in its own pixels.
  [[nodiscard]] Vec2f view_area() const;
  [[nodiscard]] ViewTransform view() const { return state_.view(view_area()); }
  // The replay's next tick, then its inputs up to the one after.
  void replay_tick();
  // Applies the replay's inputs up to its next tick, or ends it.
  void settle_replay();
  void finish_replay(std::optional<std::uint64_t> differing_tick);

  EngineServices* engine_;
  NodeState state_;
  // Kept between frames so that a frame reuses the last one's room.
  FrameGeometry frame_;
};

}  // namespace tavimor::node
