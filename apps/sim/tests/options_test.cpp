#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "options.hpp"

namespace {

using tavimor::sim_runner::ArgumentError;
using tavimor::sim_runner::parse_arguments;
using tavimor::sim_runner::RunOptions;

std::variant<RunOptions, ArgumentError> parse(std::vector<std::string_view> args) {
  return parse_arguments(args);
}

TEST(SimRunnerOptions, DefaultsRunOneDayFromTheNodesSeed) {
  const auto parsed = parse({});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed));
  const RunOptions& o = std::get<RunOptions>(parsed);
  EXPECT_EQ(o.seed, 0xC0FFEE5EEDu);
  EXPECT_EQ(o.founders, 6u);
  EXPECT_EQ(o.ticks, 432000u);
  EXPECT_EQ(o.every, 18000u);
  EXPECT_TRUE(o.hazard_at.empty());
  EXPECT_FALSE(o.pilot || o.quiet || o.dump.has_value());
}

TEST(SimRunnerOptions, EveryFlagIsRead) {
  const auto parsed = parse({"--seed",      "0x1F",
                             "--founders",  "0",
                             "--ticks",     "18446744073709551615",
                             "--every",     "0",
                             "--hazard-at", "10:-5",
                             "--hazard",    "7",
                             "--hazard-at", "10:9223372036854775807",
                             "--pilot",     "--dump",
                             "-",           "--quiet",
                             "--seed",      "42",
                             "--series",    "s.csv",
                             "--phylogeny", "p.csv",
                             "--newick",    "t.nwk"});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed));
  const RunOptions& o = std::get<RunOptions>(parsed);
  EXPECT_EQ(o.seed, 42u);  // a repeated flag: the last one counts
  EXPECT_EQ(o.founders, 0u);
  EXPECT_EQ(o.ticks, 18446744073709551615u);
  EXPECT_EQ(o.every, 0u);
  EXPECT_EQ(o.hazard_at,
            (std::map<std::uint64_t, std::int64_t>{{0, 7}, {10, 9223372036854775807}}));
  EXPECT_TRUE(o.pilot && o.quiet);
  EXPECT_EQ(o.dump, std::optional<std::string>("-"));
  EXPECT_EQ(o.series, std::optional<std::string>("s.csv"));
  EXPECT_EQ(o.phylogeny, std::optional<std::string>("p.csv"));
  EXPECT_EQ(o.newick, std::optional<std::string>("t.nwk"));
}

TEST(SimRunnerOptions, BadArgumentsAreNamedInOneLine) {
  struct Case {
    std::vector<std::string_view> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--verbose"}, "unknown argument '--verbose'"},
      {{"--ticks", "10", "extra"}, "unknown argument 'extra'"},
      {{"--ticks"}, "--ticks needs a value"},
      {{"--seed", "12ab"}, "--seed: '12ab' is not a number"},
      {{"--seed", "0x"}, "--seed: '0x' is not a number"},
      {{"--seed", "-1"}, "--seed: '-1' is not a number"},
      {{"--founders", "4294967296"}, "--founders: '4294967296' is out of range"},
      {{"--ticks", "18446744073709551616"}, "--ticks: '18446744073709551616' is out of range"},
      {{"--every", ""}, "--every: '' is not a number"},
      {{"--hazard", "9223372036854775808"}, "--hazard: '9223372036854775808' is out of range"},
      {{"--hazard", "1e3"}, "--hazard: '1e3' is not a number"},
      {{"--hazard-at", "5"}, "--hazard-at: '5' is not of the form T:H"},
      {{"--hazard-at", "x:1"}, "--hazard-at: 'x:1' is not a number"},
      {{"--hazard-at", "5:"}, "--hazard-at: '5:' is not a number"},
      {{"--dump", ""}, "--dump: '' is not a file name"},
      {{"--founders", "401"}, "--founders: '401' is out of range (at most 400"},
      {{"--dump", "--quiet"}, "--dump: '--quiet' is an option, not a file name"},
      {{"--load", "-"}, "--load: '-' is an option, not a file name"},
      {{"--load", "--dump"}, "--load: '--dump' is an option, not a file name"},
      {{"--load", "x.json", "--seed", "1"}, "--load: the seed and the founders come from the dump"},
      {{"--founders", "3", "--load", "x.json"},
       "--load: the seed and the founders come from the dump"},
      {{"--series", ""}, "--series: '' is not a file name"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<ArgumentError>(parsed)) << c.message;
    const std::string& message = std::get<ArgumentError>(parsed).message;
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

TEST(SimRunnerOptions, HelpStopsReadingAndLoadTakesAFile) {
  for (const std::string_view flag : {"-h", "--help"}) {
    const auto parsed = parse({"--ticks", "5", flag, "--bogus"});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed)) << flag;
    EXPECT_TRUE(std::get<RunOptions>(parsed).help);
  }
  const auto parsed = parse({"--load", "./--quiet", "--founders", "400"});
  EXPECT_TRUE(std::holds_alternative<ArgumentError>(parsed));
  const auto loaded = parse({"--load", "./--quiet", "--dump", "./-"});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(loaded));
  EXPECT_EQ(std::get<RunOptions>(loaded).load, std::optional<std::string>("./--quiet"));
  EXPECT_EQ(std::get<RunOptions>(loaded).dump, std::optional<std::string>("./-"));
  EXPECT_EQ(std::get<RunOptions>(parse({"--founders", "400"})).founders, 400u);
}

// The line shows the start of a long value, never cut inside a UTF-8 character.
TEST(SimRunnerOptions, ALongValueIsCutInTheErrorLine) {
  const std::string huge(100000, '7');
  const std::string accented = std::string(39, 'a') + "\xC3\xA9" + "tail";
  for (const std::string& value : {huge + "x", accented}) {
    const auto parsed = parse({"--ticks", value});
    ASSERT_TRUE(std::holds_alternative<ArgumentError>(parsed));
    const std::string& message = std::get<ArgumentError>(parsed).message;
    EXPECT_LT(message.size(), 120u) << message;
    EXPECT_NE(message.find("...' is not a number"), std::string::npos) << message;
  }
  EXPECT_NE(std::get<ArgumentError>(parse({"--ticks", accented}))
                .message.find(std::string(39, 'a') + "...'"),
            std::string::npos);
  EXPECT_NE(std::get<ArgumentError>(parse({std::string_view(huge)}))
                .message.find(std::string(40, '7') + "...'"),
            std::string::npos);
}

}  // namespace
