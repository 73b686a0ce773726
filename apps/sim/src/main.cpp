// tavimor-sim: runs the cell stage without the engine and prints a trace of
// whole-state digests, for experiments, benchmarks and regression tests.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dump_file.hpp"
#include "experiment_outputs.hpp"
#include "options.hpp"
#include "output.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"
#include "tavimor/world_io/replay.hpp"
#include "trace.hpp"

namespace {

using tavimor::sim_runner::ArgumentError;
using tavimor::sim_runner::ExperimentOutputs;
using tavimor::sim_runner::RunOptions;
using tavimor::sim_runner::traced;
using tavimor::world::cell_stage::CellWorld;
using tavimor::world_io::LoadError;

constexpr int BAD_ARGUMENTS = 2;
constexpr int RUN_FAILED = 1;  // an output could not be written, or memory ran out
constexpr std::uint64_t PROGRESS_WIDTH = 40;

constexpr int REPLAY_DIVERGED = 3;

// A run that ended early, with the exit status it ends the program with.
struct Stopped {
  int status = RUN_FAILED;
};

// Sets what the next tick takes, after the trace of the tick just run; or
// stops the run.
using BetweenTicks = std::function<std::optional<Stopped>(CellWorld&, std::uint64_t)>;

// A change set for the final tick would only act after the run, so the run
// ends before it is applied.
std::optional<Stopped> apply_hazard_change(CellWorld& world, const RunOptions& options,
                                           std::uint64_t tick) {
  const auto change = options.hazard_at.find(tick);
  if (change != options.hazard_at.end()) world.hazard = change->second;
  return std::nullopt;
}

class ProgressBar {
 public:
  explicit ProgressBar(std::uint64_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}

  void update(std::uint64_t done) {
    if (!shown_ || total_ == 0) return;
    const std::uint64_t filled = done * PROGRESS_WIDTH / total_;
    if (filled == last_filled_ && !cleared_) return;
    last_filled_ = filled;
    cleared_ = false;
    const std::string bar = std::string(filled, '#') + std::string(PROGRESS_WIDTH - filled, '.');
    std::fprintf(stderr, "\r[%s] %llu/%llu", bar.c_str(), static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_));
    std::fflush(stderr);
  }

  // Makes room for a trace line when stdout shares the terminal; the bar comes
  // back with the next update.
  void clear() {
    if (!shown_ || total_ == 0 || cleared_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    cleared_ = true;
  }

 private:
  std::uint64_t total_;
  bool shown_;
  std::uint64_t last_filled_ = 0;
  bool cleared_ = true;
};

void report_speed(std::uint64_t ticks, double seconds) {
  const double rate = seconds > 0.0 ? static_cast<double>(ticks) / seconds : 0.0;
  std::fprintf(stderr, "tavimor-sim: %llu ticks in %.3f s, %.0f ticks per second\n",
               static_cast<unsigned long long>(ticks), seconds, rate);
}

// Where trace lines go: with the dump on standard output they keep out of its way.
struct TraceStream {
  int fd = STDOUT_FILENO;
  const char* name = "standard output";
};

TraceStream trace_stream(const RunOptions& options) {
  if (options.dump == "-") return {STDERR_FILENO, "standard error"};
  return {};
}

void report_write_failure(std::string_view what, const char* stream, int error) {
  std::fprintf(stderr, "tavimor-sim: %.*s: %s\n", static_cast<int>(what.size()), what.data(),
               tavimor::sim_runner::write_failure(stream, error).c_str());
}

// The dump of the final state (empty when neither a trace nor a dump needs it),
// or the stop: when a trace line or a series row could not be written the run
// stops there, since a record with a gap is no record of the run, and a reader
// that went away (EPIPE) wants no more.
std::variant<std::string, Stopped> run(CellWorld& world, const RunOptions& options,
                                       ExperimentOutputs& outputs, const BetweenTicks& between) {
  const bool dumping = options.dump.has_value();
  const TraceStream trace = trace_stream(options);
  std::string dump;
  const std::uint64_t first = world.tick;
  ProgressBar progress(options.ticks - first);
  for (std::uint64_t tick = first;; ++tick) {
    if (tick > first) world.step();
    if (const auto problem =
            outputs.after_tick(world, tavimor::sim_runner::gets_series_row(options, first, tick))) {
      progress.clear();
      std::fprintf(stderr, "tavimor-sim: %s\n", problem->c_str());
      return Stopped{};
    }
    if (traced(options, first, tick) && (!options.quiet || (dumping && tick == options.ticks))) {
      if (dumping && tick == options.ticks) dump = tavimor::world::cell_stage::state_dump(world);
      if (!options.quiet) {
        progress.clear();
        const std::string line =
            tavimor::sim_runner::trace_line(
                world, dump.empty() ? tavimor::world::cell_stage::state_digest(world)
                                    : tavimor::world::cell_stage::dump_digest(dump)) +
            '\n';
        // Written at once, so a long run can be followed line by line.
        if (const int error = tavimor::sim_runner::write_all(trace.fd, line)) {
          report_write_failure("trace at tick " + std::to_string(tick), trace.name, error);
          return Stopped{};
        }
      }
    }
    progress.update(tick - first);
    if (tick == options.ticks) break;
    if (const std::optional<Stopped> stop = between(world, tick)) {
      progress.clear();
      return *stop;
    }
  }
  progress.clear();
  return dump;
}

// Genesis, or the loaded dump. A pilot is designated at tick 0, as in a run
// from genesis; a later dump already holds the pilot of its run.
std::variant<CellWorld, LoadError> start_world(const RunOptions& options) {
  std::variant<CellWorld, LoadError> started =
      options.load ? tavimor::sim_runner::load_world_file(*options.load, options.ticks)
                   : CellWorld(options.seed, options.founders);
  if (auto* world = std::get_if<CellWorld>(&started); world && options.pilot && world->tick == 0) {
    tavimor::world::cell_stage::designate_pilot(*world);
  }
  return started;
}

// Writes the dump and the files of the run's end, and reports its speed.
int finish_run(const CellWorld& world, const RunOptions& options, ExperimentOutputs& outputs,
               const std::string& dump, std::uint64_t ticks, double seconds) {
  const std::string dump_line = options.dump ? dump + '\n' : std::string();
  const bool dump_to_stdout = options.dump == "-";
  if (dump_to_stdout) {
    if (const int error = tavimor::sim_runner::write_all(STDOUT_FILENO, dump_line)) {
      report_write_failure("--dump", "standard output", error);
      return RUN_FAILED;
    }
  }
  if (const auto problem = outputs.finish(world, dump_to_stdout ? std::string_view()
                                                                : std::string_view(dump_line))) {
    std::fprintf(stderr, "tavimor-sim: %s\n", problem->c_str());
    return RUN_FAILED;
  }
  report_speed(ticks, seconds);
  return 0;
}

// The recorded session run again, one run of trace lines from its start and
// one from each genesis in it, as separate runs would print them.
int replay_main(const RunOptions& options, ExperimentOutputs& outputs) {
  using namespace tavimor::world_io;
  const auto refuse = [&](const std::string& message) {
    std::fprintf(stderr, "tavimor-sim: --replay '%s': %s\n", options.replay->c_str(),
                 message.c_str());
    return BAD_ARGUMENTS;
  };
  auto text = tavimor::sim_runner::read_replay_file(*options.replay);
  if (const auto* error = std::get_if<LoadError>(&text)) return refuse(error->message);
  auto read = read_replay(std::get<std::string>(text));
  if (const auto* error = std::get_if<LoadError>(&read)) return refuse(error->message);
  const Replay& replay = std::get<Replay>(read);
  auto started = replay_start_world(replay);
  if (const auto* error = std::get_if<LoadError>(&started)) return refuse(error->message);
  CellWorld& world = std::get<CellWorld>(started);
  if (const auto problem = outputs.open()) {
    std::fprintf(stderr, "tavimor-sim: %s\n", problem->c_str());
    return BAD_ARGUMENTS;
  }

  ReplayCursor cursor;
  const auto diverged = [&](const ReplayStep& step) {
    std::fprintf(stderr, "tavimor-sim: --replay '%s': %s\n", options.replay->c_str(),
                 divergence_line(std::get<replay_step::Diverged>(step)).c_str());
    return Stopped{REPLAY_DIVERGED};
  };
  // A run's ticks are those up to the next genesis, so within it the replay
  // only ever asks for a tick or stops.
  const auto next_tick = [&](CellWorld& w) -> std::optional<Stopped> {
    const ReplayStep step = next_replay_step(replay, cursor, w);
    if (std::holds_alternative<replay_step::Tick>(step)) return std::nullopt;
    return diverged(step);
  };
  // The first tick of each run is taken before it starts (below).
  std::uint64_t first = 0;
  const BetweenTicks inputs = [&](CellWorld& w, std::uint64_t tick) {
    return tick == first ? std::nullopt : next_tick(w);
  };
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t ticks = 0;
  std::string dump;
  for (;;) {
    RunOptions segment = options;
    first = world.tick;
    const std::uint64_t left = ticks_before_new_world(replay, cursor);
    constexpr std::uint64_t LAST_TICK = std::numeric_limits<std::uint64_t>::max();
    segment.ticks = left > LAST_TICK - first ? LAST_TICK : first + left;
    // The inputs before the first tick count for the first trace line, as
    // --pilot and --hazard do in a run.
    if (left > 0) {
      if (const std::optional<Stopped> stop = next_tick(world)) return stop->status;
    }
    auto ran = run(world, segment, outputs, inputs);
    if (const auto* stop = std::get_if<Stopped>(&ran)) return stop->status;
    dump = std::move(std::get<std::string>(ran));
    ticks += segment.ticks - first;
    const ReplayStep after = next_replay_step(replay, cursor, world);
    if (std::holds_alternative<replay_step::Diverged>(after)) return diverged(after).status;
    const auto* fresh = std::get_if<replay_step::NewWorld>(&after);
    if (!fresh) break;
    world = CellWorld(fresh->genesis.seed, fresh->genesis.founders);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return finish_run(world, options, outputs, dump, ticks, elapsed.count());
}

int run_main(const RunOptions& options) {
  if (options.help) {
    const std::string text = "usage: " + std::string(tavimor::sim_runner::USAGE) + "\n" +
                             std::string(tavimor::sim_runner::HELP);
    return tavimor::sim_runner::write_all(STDOUT_FILENO, text) == 0 ? 0 : RUN_FAILED;
  }

  // Nothing is opened for writing before every argument and the loaded dump
  // have been checked: a refused run leaves every file as it was.
  ExperimentOutputs outputs;
  if (const auto problem = outputs.check(options)) {
    std::fprintf(stderr, "tavimor-sim: %s\n", problem->c_str());
    return BAD_ARGUMENTS;
  }
  if (options.replay) return replay_main(options, outputs);
  std::variant<CellWorld, LoadError> started = start_world(options);
  if (const auto* error = std::get_if<LoadError>(&started)) {
    std::fprintf(stderr, "tavimor-sim: --load '%s': %s\n", options.load->c_str(),
                 error->message.c_str());
    return BAD_ARGUMENTS;
  }
  CellWorld& world = std::get<CellWorld>(started);
  const std::uint64_t first = world.tick;
  if (const auto problem = tavimor::sim_runner::check_against_start(options, first)) {
    std::fprintf(stderr, "tavimor-sim: %s\n", problem->c_str());
    return BAD_ARGUMENTS;
  }
  if (const auto problem = outputs.open()) {
    std::fprintf(stderr, "tavimor-sim: %s\n", problem->c_str());
    return BAD_ARGUMENTS;
  }

  const auto start = std::chrono::steady_clock::now();
  auto ran = run(world, options, outputs, [&](CellWorld& w, std::uint64_t tick) {
    return apply_hazard_change(w, options, tick);
  });
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (const auto* stop = std::get_if<Stopped>(&ran)) return stop->status;
  return finish_run(world, options, outputs, std::get<std::string>(ran), options.ticks - first,
                    elapsed.count());
}

}  // namespace

int main(int argc, char** argv) {
  tavimor::sim_runner::open_standard_descriptors();
  try {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = tavimor::sim_runner::parse_arguments(args);
    if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
      std::fprintf(stderr, "tavimor-sim: %s\n", error->message.c_str());
      return BAD_ARGUMENTS;
    }
    return run_main(std::get<RunOptions>(parsed));
  } catch (const std::bad_alloc&) {
    // Unwinding has removed the temporaries by now.
    std::fputs("tavimor-sim: out of memory\n", stderr);
    return RUN_FAILED;
  }
}
