#include "options.hpp"

#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

namespace tavimor::sim_runner {

namespace {

// What went wrong with a value, or nothing.
using Problem = std::optional<std::string>;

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
  if (text.starts_with("0x") || text.starts_with("0X")) {
    return parse_integer(text.substr(2), 16, out);
  }
  return parse_integer(text, 10, out);
}

Problem parse_u32(std::string_view text, std::uint32_t& out) {
  std::uint64_t wide = 0;
  if (Problem p = parse_unsigned(text, wide)) return p;
  if (wide > std::numeric_limits<std::uint32_t>::max()) return "is out of range";
  out = static_cast<std::uint32_t>(wide);
  return std::nullopt;
}

Problem parse_signed(std::string_view text, std::int64_t& out) {
  return parse_integer(text, 10, out);
}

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

std::string quoted(std::string_view text) {
  std::string out(1, '\'');
  out += text;
  out += '\'';
  return out;
}

}  // namespace

std::variant<RunOptions, ArgumentError> parse_arguments(std::span<const std::string_view> args) {
  RunOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view flag = args[i];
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
                             flag == "--dump" || flag == "--series" || flag == "--phylogeny" ||
                             flag == "--newick";
    if (!takes_value) {
      return ArgumentError{"unknown argument " + quoted(flag) + "; usage: " + std::string(USAGE)};
    }
    if (i + 1 == args.size()) return ArgumentError{std::string(flag) + " needs a value"};
    const std::string_view value = args[++i];
    Problem problem;
    if (flag == "--seed") {
      problem = parse_unsigned(value, options.seed);
    } else if (flag == "--founders") {
      problem = parse_u32(value, options.founders);
    } else if (flag == "--ticks") {
      problem = parse_unsigned(value, options.ticks);
    } else if (flag == "--every") {
      problem = parse_unsigned(value, options.every);
    } else if (flag == "--hazard") {
      std::int64_t hazard = 0;
      problem = parse_signed(value, hazard);
      if (!problem) options.hazard_at[0] = hazard;
    } else if (flag == "--hazard-at") {
      problem = parse_hazard_at(value, options.hazard_at);
    } else if (value.empty()) {
      problem = "is not a file name";
    } else if (flag == "--dump") {
      options.dump = std::string(value);
    } else if (flag == "--series") {
      options.series = std::string(value);
    } else if (flag == "--phylogeny") {
      options.phylogeny = std::string(value);
    } else {
      options.newick = std::string(value);
    }
    if (problem) return ArgumentError{std::string(flag) + ": " + quoted(value) + " " + *problem};
  }
  return options;
}

}  // namespace tavimor::sim_runner
