#include "options.hpp"

#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <system_error>

#include "tavimor/world_io/refusal_text.hpp"

namespace tavimor::sim_runner {

namespace {

// What went wrong with a value, or nothing.
using Problem = std::optional<std::string>;
using world_io::quoted;

// The whole text has to be one number. For "12x" from_chars succeeds but stops at the x, so it is
// refused, though out already holds 12: callers must not use out after a problem. A number too
// large counts as out of range only if digits run to the end.
template <typename Integer>
Problem parse_integer(std::string_view text, int base, Integer& out) {
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, out, base);
  if (error == std::errc::result_out_of_range && stop == end) return "is out of range";
  if (error != std::errc() || stop != end || text.empty()) return "is not a number";
  return std::nullopt;
}

// Decimal or 0x-hex.
Problem parse_unsigned(std::string_view text, std::uint64_t& out) {
  // from_chars does not accept a 0x prefix even in base 16, so it is cut off first. "0x10" gives
  // 16, and "0x" alone leaves an empty text, which is not a number.
  if (text.starts_with("0x") || text.starts_with("0X")) {
    return parse_integer(text.substr(2), 16, out);
  }
  return parse_integer(text, 10, out);
}

// Parsed wide first, so that 4294967296 is refused instead of being cut down to 0 by the cast.
Problem parse_u32(std::string_view text, std::uint32_t& out) {
  std::uint64_t wide = 0;
  if (Problem p = parse_unsigned(text, wide)) return p;
  if (wide > std::numeric_limits<std::uint32_t>::max()) return "is out of range";
  out = static_cast<std::uint32_t>(wide);
  return std::nullopt;
}

// Decimal only: a leading minus is accepted, a 0x prefix is not.
Problem parse_signed(std::string_view text, std::int64_t& out) {
  return parse_integer(text, 10, out);
}

// The run's first tick (0, or a loaded dump's), its last and every Nth; with
// N = 0 only those two.
bool on_cadence(std::uint64_t every, std::uint64_t first, std::uint64_t last, std::uint64_t tick) {
  // Multiples are counted from tick 0, not from first, so a resumed run hits the same ticks as an
  // unbroken one. With first 5, last 23 and every 10, the ticks are 5, 10, 20 and 23.
  if (tick == first || tick == last) return true;
  return every != 0 && tick % every == 0;
}

// "100:-3" stores -3 under tick 100. The split is at the first colon, so "1:2:3" fails on the
// hazard "2:3". A tick named twice keeps the later level.
Problem parse_hazard_at(std::string_view text, std::map<std::uint64_t, std::int64_t>& changes) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return "is not of the form T:H";
  std::uint64_t tick = 0;
  std::int64_t hazard = 0;
  if (Problem p = parse_unsigned(text.substr(0, colon), tick)) return p;
  if (Problem p = parse_signed(text.substr(colon + 1), hazard)) return p;
  changes[tick] = hazard;
  return std::nullopt;
}

// "-" alone is standard output where allowed; any other leading dash is most
// likely a forgotten value followed by the next option.
Problem parse_file_name(std::string_view text, bool dash_allowed, std::optional<std::string>& out) {
  if (text.empty()) return "is not a file name";
  // Tested before the general dash rule, which would otherwise call a lone "-" an option.
  if (text == "-" && !dash_allowed)
    return "is not accepted here: name a file (./- for one named -)";
  if (text.starts_with('-') && !(dash_allowed && text == "-")) {
    return "is an option, not a file name (write ./ before a file name that starts with -)";
  }
  out = std::string(text);
  return std::nullopt;
}

}  // namespace

std::variant<RunOptions, ArgumentError> parse_arguments(std::span<const std::string_view> args) {
  RunOptions options;
  bool genesis_given = false;
  std::set<std::string_view> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view flag = args[i];
    if (flag == "-h" || flag == "--help") {
      options.help = true;
      return options;
    }
    if (flag == "--pilot") {
      options.pilot = true;
      continue;
    }
    if (flag == "--quiet") {
      options.quiet = true;
      continue;
    }
    const bool takes_value = flag == "--seed" || flag == "--founders" || flag == "--ticks" ||
                             flag == "--every" || flag == "--hazard" || flag == "--hazard-at" ||
                             flag == "--load" || flag == "--dump" || flag == "--series" ||
                             flag == "--phylogeny" || flag == "--newick" ||
                             flag == "--series-every" || flag == "--replay";
    if (!takes_value) {
      return ArgumentError{"unknown argument " + quoted(flag) + "; usage: " + std::string(USAGE)};
    }
    // Only the last of two values would count, without a word.
    if (flag != "--hazard-at" && !given.insert(flag).second) {
      return ArgumentError{std::string(flag) + " is given twice; give it once"};
    }
    if (i + 1 == args.size()) return ArgumentError{std::string(flag) + " needs a value"};
    const std::string_view value = args[++i];
    Problem problem;
    if (flag == "--seed") {
      problem = parse_unsigned(value, options.seed);
      genesis_given = true;
    } else if (flag == "--founders") {
      problem = parse_u32(value, options.founders);
      if (!problem && options.founders > MAX_FOUNDERS) {
        problem = "is out of range (at most " + std::to_string(MAX_FOUNDERS) +
                  ", the population cap: more founders would be culled at the first tick)";
      }
      genesis_given = true;
    } else if (flag == "--ticks") {
      problem = parse_unsigned(value, options.ticks);
    } else if (flag == "--every") {
      problem = parse_unsigned(value, options.every);
    } else if (flag == "--hazard") {
      std::int64_t hazard = 0;
      problem = parse_signed(value, hazard);
      if (!problem) options.hazard_at[0] = hazard;
      options.hazard_given = true;
    } else if (flag == "--hazard-at") {
      problem = parse_hazard_at(value, options.hazard_at);
    } else if (flag == "--load") {
      problem = parse_file_name(value, false, options.load);
    } else if (flag == "--dump") {
      problem = parse_file_name(value, true, options.dump);
    } else if (flag == "--series") {
      problem = parse_file_name(value, false, options.series);
    } else if (flag == "--series-every") {
      problem = parse_unsigned(value, options.series_every.emplace());
    } else if (flag == "--replay") {
      problem = parse_file_name(value, false, options.replay);
    } else if (flag == "--phylogeny") {
      problem = parse_file_name(value, false, options.phylogeny);
    } else {
      problem = parse_file_name(value, false, options.newick);
    }
    if (problem) return ArgumentError{std::string(flag) + ": " + quoted(value) + " " + *problem};
  }
  if (options.load && genesis_given) {
    return ArgumentError{
        "--load: the seed and the founders come from the dump; drop --seed and --founders"};
  }
  if (options.replay) {
    for (const std::string_view flag :
         {"--seed", "--founders", "--load", "--ticks", "--hazard", "--series", "--series-every"}) {
      if (given.contains(flag)) {
        return ArgumentError{
            "--replay: " + std::string(flag) +
            " does not go with a replay, which runs its recorded session; drop it"};
      }
    }
    if (!options.hazard_at.empty() || options.pilot) {
      return ArgumentError{std::string("--replay: ") + (options.pilot ? "--pilot" : "--hazard-at") +
                           " does not go with a replay, which runs its recorded session; drop it"};
    }
  }
  if (options.series_every && !options.series) {
    return ArgumentError{"--series-every: there is no series without --series FILE"};
  }
  return options;
}

std::optional<std::string> check_against_start(const RunOptions& options,
                                               std::uint64_t start_tick) {
  const std::string start = std::to_string(start_tick);
  // Equality is allowed and runs no step. A smaller end must be stopped here, because the run loop
  // ends only on reaching that exact tick and the unsigned tick count would wrap.
  if (options.ticks < start_tick) {
    return "--ticks: " + std::to_string(options.ticks) + " is before the loaded dump's tick " +
           start;
  }
  // A dump of tick 0 is treated like genesis: --hazard and --pilot can still take effect there.
  if (start_tick == 0) return std::nullopt;
  if (options.hazard_given) {
    return "--hazard: the level it sets at tick 0 is already in the dump of tick " + start +
           "; drop it, or give --hazard-at " + start + ":H for a level from there on";
  }
  if (options.pilot) {
    return "--pilot: a pilot is designated at tick 0, and the dump of tick " + start +
           " already holds its run's pilot, or none; drop it";
  }
  return std::nullopt;
}

bool traced(const RunOptions& options, std::uint64_t first, std::uint64_t tick) {
  return on_cadence(options.every, first, options.ticks, tick);
}

// Falls back to --every only when --series-every is absent; an explicit 0 is kept and gives rows
// at the first and last tick alone.
bool gets_series_row(const RunOptions& options, std::uint64_t first, std::uint64_t tick) {
  return on_cadence(options.series_every.value_or(options.every), first, options.ticks, tick);
}

}  // namespace tavimor::sim_runner
