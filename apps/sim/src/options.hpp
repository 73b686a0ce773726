#pragma once
// The runner's command line.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tavimor/world/bench_scenarios.hpp"
#include "tavimor/world/cell_stage.hpp"

namespace tavimor::sim_runner {

inline constexpr std::string_view USAGE =
    "tavimor-sim [--seed N] [--founders N] [--ticks N] [--every N] [--hazard H] "
    "[--hazard-at T:H]... [--pilot] [--load FILE] [--dump FILE|-] [--quiet] "
    "[--series FILE.csv] [--series-every N] [--phylogeny FILE.csv] [--newick FILE] "
    "[--replay FILE] [--help]";

// The dish culls all cells beyond the population cap at the first tick, so
// more founders would only cost genesis time and memory.
inline constexpr std::uint32_t MAX_FOUNDERS = world::cell_stage::POPULATION_CAP;

inline constexpr std::string_view HELP =
    "Runs the cell stage headless and prints one trace line per traced tick.\n"
    "Options are given once each, except --hazard-at, --pilot and --quiet.\n"
    "  --seed N         world seed, decimal or 0x-hex (default 0xC0FFEE5EED)\n"
    "  --founders N     founding cells, 0 to 400: the population cap, beyond which\n"
    "                   founders would be culled at the first tick (default 6)\n"
    "  --ticks N        the tick to run to (default 432000, one in-game day)\n"
    "  --every N        trace every Nth tick besides the first and the last;\n"
    "                   0 traces only those two (default 18000)\n"
    "  --hazard H       hazard level from tick 0 on\n"
    "  --hazard-at T:H  hazard level H from the tick after T on (repeatable)\n"
    "  --pilot          designate a pilot cell at tick 0\n"
    "  --load FILE      start from a dump written by --dump (a file, not -), which\n"
    "                   holds the seed, the founders, the hazard level, the pilot and\n"
    "                   the hazard changes before its tick T: --seed and --founders\n"
    "                   are refused, and past tick 0 so are --hazard and --pilot\n"
    "                   (--hazard-at T:H sets a level from T on); --ticks stays the\n"
    "                   tick to run to; a game's save loads as its world\n"
    "  --dump FILE|-    write the final state as one line of JSON; the file is\n"
    "                   replaced only once the new dump is complete; with -, the\n"
    "                   dump goes to standard output and trace lines to standard error\n"
    "  --quiet          no trace lines\n"
    "  --series FILE    a CSV row per traced tick: population, species, births,\n"
    "                   deaths and culls since the previous row, trait means\n"
    "  --series-every N a series row every Nth tick besides the first and the last\n"
    "                   instead, 0 for only those two; trace lines keep --every, so\n"
    "                   --every 0 --series-every 1 gives every tick's row without\n"
    "                   a digest per tick (default: --every)\n"
    "  --phylogeny FILE every cell that ever lived, as a phylogeny CSV, at the end\n"
    "  --newick FILE    the same tree in Newick, branch lengths in ticks\n"
    "  --replay FILE    run a recorded session again from its start with its inputs,\n"
    "                   tracing it as a run and checking every digest it recorded;\n"
    "                   the start, the ticks, the hazard and the pilot are the\n"
    "                   recording's, so --seed, --founders, --load, --ticks, --hazard,\n"
    "                   --hazard-at and --pilot are refused, and so is --series\n"
    "  -h, --help       this text\n"
    "Exit status: 0 done, 1 an output could not be written or memory ran out,\n"
    "2 bad arguments or a dump or replay that cannot be loaded, 3 a replay whose\n"
    "world parts from the recorded one (the line names the first tick).\n";

struct RunOptions {
  std::uint64_t seed = world::scenarios::DEFAULT_SEED;
  std::uint32_t founders = world::scenarios::DEFAULT_FOUNDERS;
  std::uint64_t ticks = 432000;
  std::uint64_t every = 18000;                      // 0: only the first and the last trace line
  std::map<std::uint64_t, std::int64_t> hazard_at;  // tick -> hazard; later flags overwrite
  bool hazard_given = false;                        // --hazard, which set hazard_at[0]
  bool pilot = false;
  std::optional<std::string> load;
  std::optional<std::string> dump;  // "-" is stdout
  bool quiet = false;
  bool help = false;                          // the rest is not read
  std::optional<std::string> series;          // CSV, one row per tick on its cadence
  std::optional<std::uint64_t> series_every;  // the series' cadence, when not --every's
  std::optional<std::string> phylogeny;       // CSV of every cell that ever lived, at the end
  std::optional<std::string> newick;          // the same tree in Newick, at the end
  std::optional<std::string> replay;          // a recorded session to run again

  friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

// One line naming the offending argument, without the program name.
struct ArgumentError {
  std::string message;
};

// The arguments after the program name.
std::variant<RunOptions, ArgumentError> parse_arguments(std::span<const std::string_view> args);

// What the options cannot mean for a run that starts at start_tick (0, or the
// loaded dump's tick), as one line; known only once the dump is read.
[[nodiscard]] std::optional<std::string> check_against_start(const RunOptions& options,
                                                             std::uint64_t start_tick);

// Whether the tick gets a trace line; the run starts at first.
[[nodiscard]] bool traced(const RunOptions& options, std::uint64_t first, std::uint64_t tick);

// Whether the tick gets a series row: --series-every's cadence, or --every's.
[[nodiscard]] bool gets_series_row(const RunOptions& options, std::uint64_t first,
                                   std::uint64_t tick);

}  // namespace tavimor::sim_runner
