#pragma once
// The runner's command line.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tavimor::sim_runner {

inline constexpr std::string_view USAGE =
    "tavimor-sim [--seed N] [--founders N] [--ticks N] [--every N] [--hazard H] "
    "[--hazard-at T:H]... [--pilot] [--dump FILE|-] [--quiet] [--series FILE.csv] "
    "[--phylogeny FILE.csv] [--newick FILE]";

struct RunOptions {
  std::uint64_t seed = 0xC0FFEE5EED;
  std::uint32_t founders = 6;
  std::uint64_t ticks = 432000;
  std::uint64_t every = 18000;  // 0: only the first and the last trace line
  std::map<std::uint64_t, std::int64_t> hazard_at;  // tick -> hazard; later flags overwrite
  bool pilot = false;
  std::optional<std::string> dump;  // "-" is stdout
  bool quiet = false;
  std::optional<std::string> series;     // CSV, one row per traced tick
  std::optional<std::string> phylogeny;  // CSV of every cell that ever lived, at the end
  std::optional<std::string> newick;     // the same tree in Newick, at the end

  friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

// One line naming the offending argument, without the program name.
struct ArgumentError {
  std::string message;
};

// The arguments after the program name.
std::variant<RunOptions, ArgumentError> parse_arguments(std::span<const std::string_view> args);

}  // namespace tavimor::sim_runner
