#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "options.hpp"

namespace {

using tavimor::sim_runner::ArgumentError;
using tavimor::sim_runner::check_against_start;
using tavimor::sim_runner::parse_arguments;
using tavimor::sim_runner::RunOptions;

// Takes a vector so that a test can write its words as a braced list. The views in it do not own
// their text: literals are fine, while a built string has to outlive the call.
std::variant<RunOptions, ArgumentError> parse(std::vector<std::string_view> args) {
  return parse_arguments(args);
}

// For words that are expected to parse. ASSERT macros need a function returning void, so an error
// is recorded with ADD_FAILURE and default options are returned; the test goes on and is still
// reported as failed.
RunOptions parsed_options(std::vector<std::string_view> args) {
  auto parsed = parse(std::move(args));
  if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<RunOptions>(parsed);
}

// With these defaults a trace line is due every 18000 of 432000 ticks, which makes 25 lines with
// both ends counted.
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

// Values sit at the edges of their ranges: zero for founders and cadence, 2^64 - 1 for ticks, 2^63
// - 1 for a hazard level. --load is absent because it cannot be combined with --seed or
// --founders.
TEST(SimRunnerOptions, EveryFlagIsRead) {
  const auto parsed = parse({"--seed",
                             "0x1F",
                             "--founders",
                             "0",
                             "--ticks",
                             "18446744073709551615",
                             "--every",
                             "0",
                             "--hazard-at",
                             "10:-5",
                             "--hazard",
                             "7",
                             "--hazard-at",
                             "10:9223372036854775807",
                             "--pilot",
                             "--dump",
                             "-",
                             "--quiet",
                             "--series",
                             "s.csv",
                             "--phylogeny",
                             "p.csv",
                             "--newick",
                             "t.nwk",
                             "--series-every",
                             "0x10"});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed));
  const RunOptions& o = std::get<RunOptions>(parsed);
  EXPECT_EQ(o.seed, 0x1Fu);
  EXPECT_EQ(o.founders, 0u);
  EXPECT_EQ(o.ticks, 18446744073709551615u);
  EXPECT_EQ(o.every, 0u);
  // --hazard 7 is kept as a change at tick 0 in the same map as the schedule. Tick 10 was given
  // twice, so the later level replaces -5.
  EXPECT_EQ(o.hazard_at,
            (std::map<std::uint64_t, std::int64_t>{{0, 7}, {10, 9223372036854775807}}));
  EXPECT_TRUE(o.pilot && o.quiet && o.hazard_given);
  EXPECT_EQ(o.series_every, std::optional<std::uint64_t>(16));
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
      {{"--load", "-"}, "--load: '-' is not accepted here: name a file (./- for one named -)"},
      {{"--series", "-"}, "--series: '-' is not accepted here"},
      {{"--load", "--dump"}, "--load: '--dump' is an option, not a file name"},
      {{"--load", "x.json", "--seed", "1"}, "--load: the seed and the founders come from the dump"},
      {{"--founders", "3", "--load", "x.json"},
       "--load: the seed and the founders come from the dump"},
      {{"--series", ""}, "--series: '' is not a file name"},
      {{"--series-every", "1"}, "--series-every: there is no series without --series FILE"},
      {{"--series", "s.csv", "--series-every", "-1"}, "--series-every: '-1' is not a number"},
      {{"--replay", "-"}, "--replay: '-' is not accepted here"},
      {{"--replay", "r", "--seed", "1"}, "--replay: --seed does not go with a replay"},
      {{"--load", "d.json", "--replay", "r"}, "--replay: --load does not go with a replay"},
      {{"--replay", "r", "--ticks", "9"}, "--replay: --ticks does not go with a replay"},
      {{"--replay", "r", "--hazard", "9"}, "--replay: --hazard does not go with a replay"},
      {{"--replay", "r", "--hazard-at", "3:9"}, "--replay: --hazard-at does not go with a"},
      {{"--pilot", "--replay", "r"}, "--replay: --pilot does not go with a replay"},
      {{"--replay", "r", "--series", "s.csv"}, "--replay: --series does not go with a replay"},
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
    // --bogus would be refused if it were read, so a successful parse shows that reading ended at
    // the help flag.
    const auto parsed = parse({"--ticks", "5", flag, "--bogus"});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed)) << flag;
    EXPECT_TRUE(std::get<RunOptions>(parsed).help);
  }
  // 400 founders are within the range, so the refusal comes from the pairing with --load. The
  // leading ./ makes a file name of a word that would otherwise be taken for an option.
  const auto parsed = parse({"--load", "./--quiet", "--founders", "400"});
  EXPECT_TRUE(std::holds_alternative<ArgumentError>(parsed));
  const auto loaded = parse({"--load", "./--quiet", "--dump", "./-"});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(loaded));
  EXPECT_EQ(std::get<RunOptions>(loaded).load, std::optional<std::string>("./--quiet"));
  EXPECT_EQ(std::get<RunOptions>(loaded).dump, std::optional<std::string>("./-"));
  // The largest accepted number; the table of bad arguments has 401 as the first one refused.
  EXPECT_EQ(std::get<RunOptions>(parse({"--founders", "400"})).founders, 400u);
}

// Of two values only the last would count: a second one is refused by name,
// where the first came from the same flag. --hazard-at is a schedule and the
// switches mean the same however often they are given.
TEST(SimRunnerOptions, ASingleValuedOptionGivenTwiceIsRefused) {
  struct Case {
    std::string_view flag;
    std::vector<std::string_view> args;
  };
  // Repeating the same value is refused too, as for --seed and --newick, and other options in
  // between do not hide the repeat. In the --hazard case the --hazard-at 0:5 between the two also
  // sets tick 0, but it is the second --hazard that is refused.
  const std::vector<Case> cases = {
      {"--seed", {"--seed", "1", "--seed", "1"}},
      {"--founders", {"--founders", "1", "--ticks", "9", "--founders", "2"}},
      {"--ticks", {"--ticks", "1", "--ticks", "2"}},
      {"--every", {"--every", "1", "--every", "2"}},
      {"--hazard", {"--hazard", "1", "--hazard-at", "0:5", "--hazard", "2"}},
      {"--load", {"--load", "a", "--load", "b"}},
      {"--dump", {"--dump", "a", "--dump", "b"}},
      {"--series", {"--series", "a", "--series", "b"}},
      {"--series-every", {"--series", "a", "--series-every", "1", "--series-every", "2"}},
      {"--phylogeny", {"--phylogeny", "a", "--phylogeny", "b"}},
      {"--newick", {"--newick", "a", "--newick", "a"}},
  };
  for (const Case& c : cases) {
    const auto parsed = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<ArgumentError>(parsed)) << c.flag;
    EXPECT_EQ(std::get<ArgumentError>(parsed).message,
              std::string(c.flag) + " is given twice; give it once");
  }
  const RunOptions o = parsed_options({"--pilot", "--quiet", "--hazard-at", "5:1", "--pilot",
                                       "--quiet", "--hazard-at", "7:2", "--hazard-at", "5:3"});
  EXPECT_TRUE(o.pilot && o.quiet);
  // A later change for the same tick wins: 5:1 is replaced by 5:3, and 7:2 stays.
  EXPECT_EQ(o.hazard_at, (std::map<std::uint64_t, std::int64_t>{{5, 3}, {7, 2}}));
}

// What a dump's tick makes meaningless is refused with what to do instead;
// from tick 0, a dump is as genesis.
TEST(SimRunnerOptions, OptionsThatOnlyActAtTickZeroAreRefusedForALaterDump) {
  struct Case {
    std::vector<std::string_view> args;
    std::uint64_t start;
    std::optional<std::string> problem;
  };
  // An empty problem means the options are accepted. A scheduled change at tick 0 passes even for
  // a dump of tick 3000, unlike --hazard, and a last tick equal to the start is allowed while one
  // before it is not. Where both --ticks and --pilot are at fault, the message is about --ticks.
  const std::vector<Case> cases = {
      {{"--hazard", "50", "--pilot"}, 0, std::nullopt},
      {{"--load", "d.json", "--hazard", "50", "--pilot", "--ticks", "0"}, 0, std::nullopt},
      {{"--load", "d.json", "--hazard-at", "0:50", "--hazard-at", "99:1"}, 3000, std::nullopt},
      {{"--load", "d.json", "--hazard", "50"},
       3000,
       "--hazard: the level it sets at tick 0 is already in the dump of tick 3000; drop it, or "
       "give --hazard-at 3000:H for a level from there on"},
      {{"--load", "d.json", "--pilot"},
       1,
       "--pilot: a pilot is designated at tick 0, and the dump of tick 1 already holds its run's "
       "pilot, or none; drop it"},
      {{"--load", "d.json", "--ticks", "29", "--pilot"},
       30,
       "--ticks: 29 is before the loaded dump's tick 30"},
      {{"--load", "d.json", "--ticks", "30"}, 30, std::nullopt},
  };
  for (const Case& c : cases) {
    // The whole text is compared here, not just its start, and an accepted case has to give no
    // problem at all.
    EXPECT_EQ(check_against_start(parsed_options(c.args), c.start), c.problem) << c.start;
  }
}

// Trace lines and series rows share one rule: the first tick, the last and
// every Nth; the series has its own N only when asked.
TEST(SimRunnerOptions, TheSeriesFollowsTheTraceUnlessGivenItsOwnCadence) {
  // Lists the ticks from first to o.ticks, both included, for which the rule holds. o.ticks must
  // stay below 2^64 - 1, or t would wrap to 0 and the loop would not end.
  const auto ticks_of = [](const RunOptions& o, std::uint64_t first, auto rule) {
    std::vector<std::uint64_t> ticks;
    for (std::uint64_t t = first; t <= o.ticks; ++t) {
      if (rule(o, first, t)) ticks.push_back(t);
    }
    return ticks;
  };
  const auto trace = [](const RunOptions& o, std::uint64_t first, std::uint64_t t) {
    return tavimor::sim_runner::traced(o, first, t);
  };
  const auto series = [](const RunOptions& o, std::uint64_t first, std::uint64_t t) {
    return tavimor::sim_runner::gets_series_row(o, first, t);
  };
  const RunOptions same = parsed_options({"--ticks", "25", "--every", "10", "--series", "s"});
  EXPECT_EQ(ticks_of(same, 0, trace), (std::vector<std::uint64_t>{0, 10, 20, 25}));
  // Multiples are counted from tick 0, not from the start: a run from tick 3 gets 10 and 20, not
  // 13 and 23.
  EXPECT_EQ(ticks_of(same, 3, series), (std::vector<std::uint64_t>{3, 10, 20, 25}));
  const RunOptions own =
      parsed_options({"--ticks", "12", "--every", "0", "--series", "s", "--series-every", "5"});
  // A cadence of 0 leaves just the two ends, and the series keeps its own step of 5 regardless.
  EXPECT_EQ(ticks_of(own, 0, trace), (std::vector<std::uint64_t>{0, 12}));
  EXPECT_EQ(ticks_of(own, 0, series), (std::vector<std::uint64_t>{0, 5, 10, 12}));
  EXPECT_EQ(ticks_of(own, 7, series), (std::vector<std::uint64_t>{7, 10, 12}));
  const RunOptions ends = parsed_options({"--ticks", "12", "--series", "s", "--series-every", "0"});
  EXPECT_EQ(ticks_of(ends, 0, series), (std::vector<std::uint64_t>{0, 12}));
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
  // A control character would break the one line.
  EXPECT_EQ(std::get<ArgumentError>(parse({"--ticks", "1\n2\x7f"})).message,
            "--ticks: '1?2?' is not a number");
}

}  // namespace
