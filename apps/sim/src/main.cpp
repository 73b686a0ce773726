// tavimor-sim: runs the cell stage without the engine and prints a trace of
// whole-state digests, for experiments, benchmarks and regression tests.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "options.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"
#include "trace.hpp"

namespace {

using tavimor::sim_runner::ArgumentError;
using tavimor::sim_runner::RunOptions;
using tavimor::world::cell_stage::CellWorld;

constexpr int BAD_ARGUMENTS = 2;
constexpr int WRITE_FAILED = 1;
constexpr std::uint64_t PROGRESS_WIDTH = 40;

bool traced(const RunOptions& options, std::uint64_t tick) {
  if (tick == 0 || tick == options.ticks) return true;
  return options.every != 0 && tick % options.every == 0;
}

// A change set for the final tick would only act after the run, so it is not applied.
void apply_hazard_change(CellWorld& world, const RunOptions& options, std::uint64_t tick) {
  if (tick == options.ticks) return;
  const auto change = options.hazard_at.find(tick);
  if (change != options.hazard_at.end()) world.hazard = change->second;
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

// The dump of the final state, or empty when neither a trace nor a dump needs it.
std::string run(CellWorld& world, const RunOptions& options) {
  const bool dumping = options.dump.has_value();
  std::string dump;
  ProgressBar progress(options.ticks);
  for (std::uint64_t tick = 0;; ++tick) {
    if (tick > 0) world.step();
    if (traced(options, tick) && (!options.quiet || (dumping && tick == options.ticks))) {
      if (dumping && tick == options.ticks) dump = tavimor::world::cell_stage::state_dump(world);
      if (!options.quiet) {
        progress.clear();
        std::cout << tavimor::sim_runner::trace_line(
                         world, dump.empty() ? tavimor::world::cell_stage::state_digest(world)
                                             : tavimor::world::cell_stage::dump_digest(dump))
                  << '\n'
                  << std::flush;  // a long run can be followed line by line
      }
    }
    apply_hazard_change(world, options, tick);
    progress.update(tick);
    if (tick == options.ticks) break;
  }
  progress.clear();
  return dump;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto parsed = tavimor::sim_runner::parse_arguments(args);
  if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
    std::fprintf(stderr, "tavimor-sim: %s\n", error->message.c_str());
    return BAD_ARGUMENTS;
  }
  const RunOptions& options = std::get<RunOptions>(parsed);

  std::ofstream dump_file;
  if (options.dump && *options.dump != "-") {
    dump_file.open(*options.dump, std::ios::binary | std::ios::trunc);
    if (!dump_file) {
      std::fprintf(stderr, "tavimor-sim: --dump: cannot write '%s'\n", options.dump->c_str());
      return BAD_ARGUMENTS;
    }
  }

  CellWorld world(options.seed, options.founders);
  if (options.pilot) tavimor::world::cell_stage::designate_pilot(world);
  const auto start = std::chrono::steady_clock::now();
  const std::string dump = run(world, options);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  if (options.dump) {
    std::ostream& out = *options.dump == "-" ? std::cout : dump_file;
    out << dump << '\n';
    out.flush();
    if (!out) {
      std::fprintf(stderr, "tavimor-sim: --dump: writing '%s' failed\n", options.dump->c_str());
      return WRITE_FAILED;
    }
  }
  std::cout.flush();
  report_speed(options.ticks, elapsed.count());
  return std::cout ? 0 : WRITE_FAILED;
}
