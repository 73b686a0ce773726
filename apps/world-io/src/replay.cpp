#include "tavimor/world_io/replay.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "tavimor/world/state_dump.hpp"

namespace tavimor::world_io {

namespace {

using world::cell_stage::CellWorld;
using world::cell_stage::PilotIntent;

constexpr std::string_view MAGIC = "tavimor-replay";
constexpr std::size_t DIGEST_DIGITS = 16;

// Only what the world reads of an intent: the direction of a move.
bool same_intent(const PilotIntent& a, const PilotIntent& b) {
  if (a.kind != b.kind) return false;
  return a.kind != PilotIntent::Kind::Move || (a.dx == b.dx && a.dy == b.dy);
}

bool is_move_direction(std::int32_t dx, std::int32_t dy) {
  return std::ranges::any_of(world::cell_stage::MOVE_DIRECTIONS,
                             [&](const auto& d) { return d.x == dx && d.y == dy; });
}

void apply_intent(CellWorld& world, const PilotIntent& intent) {
  if (intent.kind == PilotIntent::Kind::None) {
    world.pilot_intent.kind = PilotIntent::Kind::None;
  } else if (world.has_pilot()) {
    // As set_pilot_intent: a world without a pilot takes no steering.
    world.pilot_intent = intent;
  }
}

std::string intent_text(const PilotIntent& intent) {
  switch (intent.kind) {
    case PilotIntent::Kind::None:
      return "none";
    case PilotIntent::Kind::Idle:
      return "idle";
    case PilotIntent::Kind::Move:
      break;
  }
  return "move " + std::to_string(intent.dx) + ' ' + std::to_string(intent.dy);
}

std::string event_line(const ReplayEvent& event) {
  struct Line {
    std::string operator()(const replay_input::Ticks& e) const {
      return "t " + std::to_string(e.count);
    }
    std::string operator()(const replay_input::Hazard& e) const {
      return "h " + std::to_string(e.level);
    }
    std::string operator()(const replay_input::Intent& e) const {
      return "i " + intent_text(e.intent);
    }
    std::string operator()(const replay_input::Designate&) const { return "d"; }
    std::string operator()(const replay_input::Release&) const { return "r"; }
    std::string operator()(const replay_input::NewWorld& e) const {
      return "w " + std::to_string(e.genesis.seed) + ' ' + std::to_string(e.genesis.founders);
    }
    std::string operator()(const replay_input::Check& e) const {
      return "c " + std::to_string(e.tick) + ' ' + e.digest;
    }
  };
  return std::visit(Line{}, event);
}

// The line being read: its number for messages and its words.
class LineReader {
 public:
  LineReader(std::size_t number, std::string_view line) : number_(number), rest_(line) {}

  [[nodiscard]] LoadError error(std::string_view field, std::string_view problem) const {
    return LoadError{"line " + std::to_string(number_) + ": " + std::string(field) + ": " +
                     std::string(problem)};
  }

  std::optional<std::string_view> word() {
    if (rest_.empty()) return std::nullopt;
    const std::size_t space = rest_.find(' ');
    const std::string_view word = rest_.substr(0, space);
    rest_ = space == std::string_view::npos ? std::string_view() : rest_.substr(space + 1);
    return word;
  }

  [[nodiscard]] bool done() const { return rest_.empty(); }

 private:
  std::size_t number_;
  std::string_view rest_;
};

template <typename Integer>
std::optional<LoadError> read_number(LineReader& line, std::string_view field, Integer& out) {
  const std::optional<std::string_view> word = line.word();
  if (!word) return line.error(field, "is missing");
  const char* end = word->data() + word->size();
  const auto [stop, error] = std::from_chars(word->data(), end, out);
  if (error == std::errc::result_out_of_range) {
    return line.error(field, "'" + std::string(*word) + "' is out of range");
  }
  // from_chars takes a sign, but no plus and no leading zeros beyond "0".
  const bool padded = word->size() > 1 && ((*word)[0] == '0' || word->starts_with("-0"));
  if (error != std::errc() || stop != end || padded) {
    return line.error(field, "'" + std::string(*word) + "' is not a number");
  }
  return std::nullopt;
}

std::optional<LoadError> read_genesis(LineReader& line, std::string_view field,
                                      ReplayGenesis& genesis) {
  if (auto e = read_number(line, std::string(field) + ".seed", genesis.seed)) return e;
  if (auto e = read_number(line, std::string(field) + ".founders", genesis.founders)) return e;
  if (genesis.founders > world::cell_stage::POPULATION_CAP) {
    return line.error(std::string(field) + ".founders",
                      "is above the population cap " +
                          std::to_string(world::cell_stage::POPULATION_CAP));
  }
  return std::nullopt;
}

std::optional<LoadError> read_intent(LineReader& line, PilotIntent& intent) {
  const std::optional<std::string_view> kind = line.word();
  if (kind == "none" || kind == "idle") {
    intent.kind = kind == "none" ? PilotIntent::Kind::None : PilotIntent::Kind::Idle;
    return std::nullopt;
  }
  if (kind != "move") return line.error("intent", "is not none, idle or move");
  intent.kind = PilotIntent::Kind::Move;
  if (auto e = read_number(line, "intent.dx", intent.dx)) return e;
  if (auto e = read_number(line, "intent.dy", intent.dy)) return e;
  if (!is_move_direction(intent.dx, intent.dy)) {
    return line.error("intent", "is not one of the world's move directions");
  }
  return std::nullopt;
}

std::optional<LoadError> read_digest(LineReader& line, std::string& digest) {
  const std::optional<std::string_view> word = line.word();
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  if (!word || word->size() != DIGEST_DIGITS || !std::ranges::all_of(*word, hex)) {
    return line.error("check.digest", "is not 16 lowercase hex digits");
  }
  digest = std::string(*word);
  return std::nullopt;
}

// One event line; `last_check` is the tick of the world's last check, so that
// checks go forward within a world.
std::variant<ReplayEvent, LoadError> read_event(LineReader& line,
                                                std::optional<std::uint64_t>& last_check) {
  const std::optional<std::string_view> code = line.word();
  std::optional<LoadError> error;
  ReplayEvent event;
  if (code == "t") {
    replay_input::Ticks ticks;
    error = read_number(line, "ticks", ticks.count);
    if (!error && ticks.count == 0) error = line.error("ticks", "is 0; a run of ticks has one");
    event = ticks;
  } else if (code == "h") {
    replay_input::Hazard hazard;
    error = read_number(line, "hazard", hazard.level);
    event = hazard;
  } else if (code == "i") {
    replay_input::Intent intent;
    error = read_intent(line, intent.intent);
    event = intent;
  } else if (code == "d") {
    event = replay_input::Designate{};
  } else if (code == "r") {
    event = replay_input::Release{};
  } else if (code == "w") {
    replay_input::NewWorld fresh;
    error = read_genesis(line, "new_world", fresh.genesis);
    last_check.reset();
    event = fresh;
  } else if (code == "c") {
    replay_input::Check check;
    error = read_number(line, "check.tick", check.tick);
    if (!error) error = read_digest(line, check.digest);
    if (!error && last_check && check.tick <= *last_check) {
      error = line.error("check.tick", std::to_string(check.tick) +
                                           " is not after the previous check's tick " +
                                           std::to_string(*last_check));
    }
    last_check = check.tick;
    event = std::move(check);
  } else {
    return line.error("event", "'" + std::string(code.value_or("")).substr(0, 20) +
                                   "' is not an event (t, h, i, d, r, w, c)");
  }
  if (error) return *error;
  if (!line.done()) return line.error("event", "has more than its fields");
  return event;
}

// A dump begins with its tick; without one the loader names what is wrong.
std::uint64_t dump_tick(std::string_view dump) {
  constexpr std::string_view PREFIX = "{\"tick\":";
  std::uint64_t tick = 0;
  if (!dump.starts_with(PREFIX)) return 0;
  const char* at = dump.data() + PREFIX.size();
  std::from_chars(at, dump.data() + dump.size(), tick);
  return tick;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

std::string write_replay(const Replay& replay) {
  std::string text = std::string(MAGIC) + ' ' + std::to_string(REPLAY_VERSION) + '\n';
  text += "digest-every " + std::to_string(replay.digest_every) + '\n';
  if (const auto* genesis = std::get_if<ReplayGenesis>(&replay.start)) {
    text +=
        "genesis " + std::to_string(genesis->seed) + ' ' + std::to_string(genesis->founders) + '\n';
  } else {
    const std::string& dump = std::get<std::string>(replay.start);
    text += "dump " + std::to_string(dump.size()) + '\n';
    text += dump;
    text += '\n';
  }
  for (const ReplayEvent& event : replay.events) {
    text += event_line(event);
    text += '\n';
  }
  text += "end\n";
  return text;
}

std::variant<Replay, LoadError> read_replay(std::string_view text) {
  if (text.size() > MAX_REPLAY_BYTES) return oversized_replay();
  Replay replay;
  std::size_t number = 0;
  const auto next_line = [&]() -> std::optional<std::string_view> {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    ++number;
    return line;
  };
  const auto ended = [&](std::string_view field) {
    return LoadError{"line " + std::to_string(number + 1) + ": " + std::string(field) +
                     ": the replay ends before it (truncated?)"};
  };

  const std::optional<std::string_view> header = next_line();
  if (!header) return ended("header");
  LineReader first(number, *header);
  if (first.word() != MAGIC) return first.error("header", "is not a replay's ('tavimor-replay V')");
  std::uint32_t version = 0;
  if (auto e = read_number(first, "version", version)) return *e;
  if (version != REPLAY_VERSION) {
    return first.error("version", std::to_string(version) + " is not one this build reads (" +
                                      std::to_string(REPLAY_VERSION) + ")");
  }

  const std::optional<std::string_view> cadence = next_line();
  if (!cadence) return ended("digest-every");
  LineReader every(number, *cadence);
  if (every.word() != "digest-every") return every.error("digest-every", "is missing");
  if (auto e = read_number(every, "digest-every", replay.digest_every)) return *e;
  if (replay.digest_every == 0) return every.error("digest-every", "is 0");

  const std::optional<std::string_view> start = next_line();
  if (!start) return ended("start");
  LineReader start_line(number, *start);
  const std::optional<std::string_view> kind = start_line.word();
  if (kind == "genesis") {
    ReplayGenesis genesis;
    if (auto e = read_genesis(start_line, "start", genesis)) return *e;
    replay.start = genesis;
  } else if (kind == "dump") {
    std::size_t size = 0;
    if (auto e = read_number(start_line, "start.dump", size)) return *e;
    if (size >= text.size() || text[size] != '\n') {
      return start_line.error("start.dump", "the replay holds fewer bytes than the dump's size");
    }
    replay.start = std::string(text.substr(0, size));
    number += static_cast<std::size_t>(std::ranges::count(text.substr(0, size), '\n')) + 1;
    text.remove_prefix(size + 1);
  } else {
    return start_line.error("start", "is neither 'genesis SEED FOUNDERS' nor 'dump BYTES'");
  }
  if (!start_line.done()) return start_line.error("start", "has more than its fields");

  std::optional<std::uint64_t> last_check;
  for (;;) {
    const std::optional<std::string_view> line = next_line();
    if (!line) return ended("end");
    if (*line == "end") break;
    LineReader reader(number, *line);
    auto event = read_event(reader, last_check);
    if (auto* error = std::get_if<LoadError>(&event)) return std::move(*error);
    replay.events.push_back(std::move(std::get<ReplayEvent>(event)));
  }
  if (!text.empty()) {
    return LoadError{"line " + std::to_string(number + 1) + ": end: text follows the end line"};
  }
  return replay;
}

LoadError oversized_replay() {
  return LoadError{"the replay is larger than " + std::to_string(MAX_REPLAY_BYTES >> 20) + " MiB"};
}

std::variant<CellWorld, LoadError> replay_start_world(const Replay& replay) {
  if (const auto* genesis = std::get_if<ReplayGenesis>(&replay.start)) {
    return CellWorld(genesis->seed, genesis->founders);
  }
  const std::string& dump = std::get<std::string>(replay.start);
  auto loaded =
      load_dump(dump, saturating_add(dump_tick(dump), ticks_before_new_world(replay, {})));
  if (auto* error = std::get_if<LoadError>(&loaded)) {
    return LoadError{"start.dump: " + error->message};
  }
  return loaded;
}

ReplayStep next_replay_step(const Replay& replay, ReplayCursor& cursor, CellWorld& world) {
  if (cursor.ticks_left > 0) {
    --cursor.ticks_left;
    return replay_step::Tick{};
  }
  while (cursor.next < replay.events.size()) {
    const ReplayEvent& event = replay.events[cursor.next++];
    if (const auto* ticks = std::get_if<replay_input::Ticks>(&event)) {
      cursor.ticks_left = ticks->count - 1;
      return replay_step::Tick{};
    }
    if (const auto* fresh = std::get_if<replay_input::NewWorld>(&event)) {
      return replay_step::NewWorld{fresh->genesis};
    }
    if (const auto* check = std::get_if<replay_input::Check>(&event)) {
      const std::string digest = world::cell_stage::state_digest(world);
      if (world.tick != check->tick || digest != check->digest) {
        return replay_step::Diverged{check->tick, check->digest, digest};
      }
      ++cursor.digests_equal;
    } else if (const auto* hazard = std::get_if<replay_input::Hazard>(&event)) {
      world.hazard = hazard->level;
    } else if (const auto* intent = std::get_if<replay_input::Intent>(&event)) {
      apply_intent(world, intent->intent);
    } else if (std::holds_alternative<replay_input::Designate>(event)) {
      world::cell_stage::designate_pilot(world);
    } else {
      world.pilot_intent.kind = PilotIntent::Kind::None;
    }
  }
  return replay_step::End{};
}

std::uint64_t ticks_before_new_world(const Replay& replay, const ReplayCursor& cursor) {
  std::uint64_t ticks = cursor.ticks_left;
  for (std::size_t i = cursor.next; i < replay.events.size(); ++i) {
    if (std::holds_alternative<replay_input::NewWorld>(replay.events[i])) break;
    if (const auto* run = std::get_if<replay_input::Ticks>(&replay.events[i])) {
      ticks = saturating_add(ticks, run->count);
    }
  }
  return ticks;
}

std::string divergence_line(const replay_step::Diverged& diverged) {
  return "tick " + std::to_string(diverged.tick) + ": the recorded digest is " + diverged.recorded +
         ", the replay's is " + diverged.replayed;
}

ReplayRecorder::ReplayRecorder(const CellWorld& world, ReplayGenesis genesis) {
  bool from_genesis = false;
  if (world.tick == 0) {
    CellWorld fresh(genesis.seed, genesis.founders);
    fresh.hazard = world.hazard;
    if (world.has_pilot()) world::cell_stage::designate_pilot(fresh);
    if (world::cell_stage::state_digest(fresh) == world::cell_stage::state_digest(world)) {
      replay_.start = genesis;
      from_genesis = true;
      if (fresh.hazard != 0) add(replay_input::Hazard{fresh.hazard});
      if (fresh.has_pilot()) add(replay_input::Designate{});
    }
  }
  if (!from_genesis) {
    replay_.start = world::cell_stage::state_dump(world);
  }
  hazard_ = world.hazard;
  intent_ = world.pilot_intent;
  add(replay_input::Check{world.tick, world::cell_stage::state_digest(world)});
  last_checked_ = world.tick;
  checked_ = true;
}

void ReplayRecorder::new_world(const CellWorld& fresh, ReplayGenesis genesis) {
  add(replay_input::NewWorld{genesis});
  hazard_ = fresh.hazard;
  intent_ = fresh.pilot_intent;
  checked_ = false;
}

void ReplayRecorder::designated(const CellWorld& world) {
  add(replay_input::Designate{});
  intent_ = world.pilot_intent;
}

void ReplayRecorder::released(const CellWorld& world) {
  add(replay_input::Release{});
  intent_ = world.pilot_intent;
}

void ReplayRecorder::take_world_inputs(const CellWorld& world) {
  if (world.hazard != hazard_) {
    add(replay_input::Hazard{world.hazard});
    hazard_ = world.hazard;
  }
  if (!same_intent(world.pilot_intent, intent_)) {
    // Only a move's direction is read; the file holds no other.
    PilotIntent recorded = world.pilot_intent;
    if (recorded.kind != PilotIntent::Kind::Move) recorded.dx = recorded.dy = 0;
    add(replay_input::Intent{recorded});
    intent_ = world.pilot_intent;
  }
}

void ReplayRecorder::before_tick(const CellWorld& world) {
  take_world_inputs(world);
  if (!replay_.events.empty()) {
    if (auto* run = std::get_if<replay_input::Ticks>(&replay_.events.back())) {
      ++run->count;
      return;
    }
  }
  add(replay_input::Ticks{});
}

void ReplayRecorder::after_tick(const CellWorld& world) {
  // The tick itself moves the intent: an heir starts idle, and a pilot
  // without one ends it.
  intent_ = world.pilot_intent;
  if (world.tick % replay_.digest_every != 0) return;
  add(replay_input::Check{world.tick, world::cell_stage::state_digest(world)});
  last_checked_ = world.tick;
  checked_ = true;
}

Replay ReplayRecorder::finish(const CellWorld& world) const {
  Replay replay = replay_;
  if (!checked_ || last_checked_ != world.tick) {
    replay.events.emplace_back(
        replay_input::Check{world.tick, world::cell_stage::state_digest(world)});
  }
  return replay;
}

void ReplayRecorder::add(ReplayEvent event) { replay_.events.push_back(std::move(event)); }

}  // namespace tavimor::world_io
