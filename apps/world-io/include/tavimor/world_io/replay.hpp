#pragma once
// A recorded session: where the world started and every input that changed
// it, tick by tick, with the world's digest every so many ticks, so that any
// host can run it again and tell where its world first parts from the
// recorded one. The text format is docs/replay-format.md.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world_io/dump_loader.hpp"

namespace tavimor::world_io {

inline constexpr std::uint32_t REPLAY_VERSION = 1;
// One digest per in-game minute: a long session checks often, and a
// recording pays for a digest only every 300 ticks.
inline constexpr std::uint64_t REPLAY_DIGEST_EVERY = world::cell_stage::TICKS_PER_MINUTE;
// The dump that a start can hold, and room for the inputs of a long session.
inline constexpr std::size_t MAX_REPLAY_BYTES = MAX_DUMP_BYTES + (std::size_t{64} << 20);

struct ReplayGenesis {
  std::uint64_t seed = 0;
  std::uint32_t founders = 0;
  friend bool operator==(const ReplayGenesis&, const ReplayGenesis&) = default;
};

// The start: a genesis, or the text of a state dump.
using ReplayStart = std::variant<ReplayGenesis, std::string>;

namespace replay_input {
// Ticks run one after another with no input between them.
struct Ticks {
  std::uint64_t count = 1;
  friend bool operator==(const Ticks&, const Ticks&) = default;
};
struct Hazard {
  std::int64_t level = 0;
  friend bool operator==(const Hazard&, const Hazard&) = default;
};
// The pilot's intent as the world holds it, set at once.
struct Intent {
  world::cell_stage::PilotIntent intent;
  friend bool operator==(const Intent&, const Intent&) = default;
};
struct Designate {
  friend bool operator==(const Designate&, const Designate&) = default;
};
struct Release {
  friend bool operator==(const Release&, const Release&) = default;
};
// A genesis that replaces the world.
struct NewWorld {
  ReplayGenesis genesis;
  friend bool operator==(const NewWorld&, const NewWorld&) = default;
};
// The world's digest as recorded after its tick.
struct Check {
  std::uint64_t tick = 0;
  std::string digest;
  friend bool operator==(const Check&, const Check&) = default;
};
}  // namespace replay_input

using ReplayEvent = std::variant<replay_input::Ticks, replay_input::Hazard, replay_input::Intent,
                                 replay_input::Designate, replay_input::Release,
                                 replay_input::NewWorld, replay_input::Check>;

struct Replay {
  ReplayStart start;
  std::uint64_t digest_every = REPLAY_DIGEST_EVERY;
  std::vector<ReplayEvent> events;
  friend bool operator==(const Replay&, const Replay&) = default;
};

[[nodiscard]] std::string write_replay(const Replay& replay);

// The replay, or one line naming the line and the field that is wrong. A
// dump start is checked when the world is built from it.
[[nodiscard]] std::variant<Replay, LoadError> read_replay(std::string_view text);

// The refusal of a text beyond MAX_REPLAY_BYTES, which a reader of a file
// gives before reading on.
[[nodiscard]] LoadError oversized_replay();

// The world the replay starts from; a dump is loaded for the ticks that the
// log runs it.
[[nodiscard]] std::variant<world::cell_stage::CellWorld, LoadError> replay_start_world(
    const Replay& replay);

// Where a host is in a replay.
struct ReplayCursor {
  std::size_t next = 0;             // the event to take next
  std::uint64_t ticks_left = 0;     // of the Ticks event taken last
  std::uint64_t digests_equal = 0;  // recorded digests the replay has met so far
};

namespace replay_step {
// The host runs one tick.
struct Tick {};
// The host replaces its world with this genesis.
struct NewWorld {
  ReplayGenesis genesis;
};
// The world's digest after `tick` is not the recorded one (or the world is
// not at the recorded tick).
struct Diverged {
  std::uint64_t tick = 0;
  std::string recorded;
  std::string replayed;
};
struct End {};
}  // namespace replay_step

using ReplayStep =
    std::variant<replay_step::Tick, replay_step::NewWorld, replay_step::Diverged, replay_step::End>;

// Applies the inputs up to the next tick or genesis to the world, checking
// the recorded digests on the way, and says what the host does next.
[[nodiscard]] ReplayStep next_replay_step(const Replay& replay, ReplayCursor& cursor,
                                          world::cell_stage::CellWorld& world);

// The ticks from the cursor to the next genesis or the end.
[[nodiscard]] std::uint64_t ticks_before_new_world(const Replay& replay,
                                                   const ReplayCursor& cursor);

// "tick 600: the recorded digest is ..., the replay's is ...".
[[nodiscard]] std::string divergence_line(const replay_step::Diverged& diverged);

// Builds a replay from a host's inputs as they happen. The host tells it of
// each explicit input after making it, and of each tick before and after
// running it; the hazard and the pilot's intent are taken as they stand at
// each tick, however often the host set them between two ticks.
class ReplayRecorder {
 public:
  // Starts from the world as it is: genesis of (seed, founders) when the world
  // is that genesis with its hazard and, if it has one, its designated pilot;
  // its dump otherwise.
  ReplayRecorder(const world::cell_stage::CellWorld& world, ReplayGenesis genesis);

  void new_world(const world::cell_stage::CellWorld& fresh, ReplayGenesis genesis);
  void designated(const world::cell_stage::CellWorld& world);
  void released(const world::cell_stage::CellWorld& world);
  void before_tick(const world::cell_stage::CellWorld& world);
  void after_tick(const world::cell_stage::CellWorld& world);

  // The replay so far, closed with the world's digest now.
  [[nodiscard]] Replay finish(const world::cell_stage::CellWorld& world) const;

 private:
  void add(ReplayEvent event);
  void take_world_inputs(const world::cell_stage::CellWorld& world);

  Replay replay_;
  // What the log has left the hazard and the intent at.
  std::int64_t hazard_ = 0;
  world::cell_stage::PilotIntent intent_;
  std::uint64_t last_checked_ = 0;
  bool checked_ = false;
};

}  // namespace tavimor::world_io
