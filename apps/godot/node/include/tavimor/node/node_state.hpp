#pragma once
// The node's own state beside its world: selection, following, the camera,
// the interpolation snapshot and the death markers still fading.

#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tavimor/node/engine_services.hpp"
#include "tavimor/node/node_events.hpp"
#include "tavimor/node/view.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world_io/replay.hpp"

namespace tavimor::node {

using world::cell_stage::CellWorld;
using world::cell_stage::Vec2i;

inline constexpr std::uint64_t WORLD_SEED = 0xC0FFEE5EED;
inline constexpr std::uint32_t FOUNDER_COUNT = 6;

// Whole game seconds since birth; a birth tick in the future counts as now.
constexpr std::uint64_t age_seconds(std::uint64_t tick, std::uint64_t birth_tick) {
  return (tick > birth_tick ? tick - birth_tick : 0) / world::cell_stage::TICKS_PER_SECOND;
}

struct DeathMarker {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint64_t time_msec = 0;
  friend constexpr bool operator==(const DeathMarker&, const DeathMarker&) = default;
};

// A held left button: where it went down and how far it has strayed since.
struct CameraDrag {
  Vec2f press_position;
  Vec2f camera_at_press;
  float max_travel = 0.0f;
};

// Who steers the pilot: the pointer every frame, or the script's last
// steer_pilot direction.
enum class PilotInput : std::uint8_t { Pointer, Script };

// A replay being played: while it lasts its inputs are the world's only ones,
// and one tick of it is always due.
struct ReplayPlayback {
  world_io::Replay replay;
  world_io::ReplayCursor cursor;
};

struct NodeState {
  std::optional<CellWorld> world;
  std::optional<EntityId> selected;
  std::optional<EntityId> followed;
  std::optional<EntityId> followed_death;
  std::vector<DeathMarker> death_markers;
  std::optional<CameraDrag> camera_drag;
  std::unordered_map<EntityId, float> headings;
  std::unordered_map<EntityId, Vec2i> previous_positions;
  std::unordered_map<EntityId, float> previous_headings;
  double tick_accumulator = 0.0;
  std::int64_t speed_multiplier = 1;
  std::uint64_t followed_age = 0;
  std::uint64_t followed_death_age = 0;
  Vec2f camera_center{1000.0f, 1000.0f};
  float zoom = 1.0f;
  bool auto_step = true;
  bool manual_camera = false;
  // What ready builds the world from; the hazard is the world's own once
  // there is one.
  std::uint64_t seed = WORLD_SEED;
  std::uint32_t founders = FOUNDER_COUNT;
  std::int64_t hazard = 0;
  PilotInput pilot_input = PilotInput::Pointer;
  Vec2f script_direction;
  // Events not yet handed on, oldest first, and what the last ones said, so
  // that a change is told once.
  std::deque<NodeEvent> events;
  std::uint64_t species_founded_total = 0;
  std::optional<EntityId> announced_pilot;
  std::optional<EntityId> announced_selection;
  // The area the node fills from its origin, in its own pixels; an axis of
  // zero takes the viewport's extent.
  Vec2f view_size;
  // The world's inputs while recording is on.
  std::optional<world_io::ReplayRecorder> recorder;
  std::optional<ReplayPlayback> playback;

  // The area the node fills in a viewport of this size.
  [[nodiscard]] Vec2f view_area(Vec2f viewport) const {
    return {view_size.x > 0.0f ? view_size.x : viewport.x,
            view_size.y > 0.0f ? view_size.y : viewport.y};
  }
  [[nodiscard]] ViewTransform view(Vec2f area) const { return {area, camera_center, zoom}; }
};

}  // namespace tavimor::node
