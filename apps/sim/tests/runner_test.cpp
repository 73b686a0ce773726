// Runs the tavimor-sim binary as a user would and checks what it prints.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tavimor/world/state_dump.hpp"

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Outcome run_sim(const std::string& args) {
  // CTest runs the cases of both builds side by side: each run gets its own file.
  static int runs = 0;
  const std::string err_path = ::testing::TempDir() + "tavimor_sim_stderr." +
                               std::to_string(getpid()) + "." + std::to_string(runs++) + ".txt";
  const std::string command = std::string(TAVIMOR_SIM_BINARY) + " " + args + " 2>" + err_path;
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.out.append(buffer, n);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.err = read_file(err_path);
  std::remove(err_path.c_str());
  return outcome;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string field(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(name + "=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 1;
  return line.substr(start, line.find(' ', start) - start);
}

// Exactly the named fields in order, single spaces, decimal values and a
// 16-digit lowercase hex digest.
bool well_formed(const std::string& line) {
  const std::vector<std::string> names = {"tick", "population", "species", "max_generation",
                                          "resource_pool", "resource_points", "ancestry",
                                          "speciation_events", "energy_total", "digest"};
  std::istringstream in(line);
  std::string rebuilt;
  for (const std::string& name : names) {
    std::string token;
    if (!(in >> token) || token.rfind(name + "=", 0) != 0) return false;
    const std::string value = token.substr(name.size() + 1);
    const std::string allowed = name == "digest" ? "0123456789abcdef" : "-0123456789";
    if (value.empty() || value.find_first_not_of(allowed) != std::string::npos) return false;
    if (name == "digest" && value.size() != 16) return false;
    rebuilt += (rebuilt.empty() ? "" : " ") + token;
  }
  return rebuilt == line;
}

TEST(SimRunner, ABadArgumentIsNamedOnOneLineAndNothingRuns) {
  for (const std::string args : {"--ticks 5 --bogus", "--ticks five", "--hazard-at 3", "--every"}) {
    const Outcome o = run_sim(args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_EQ(o.out, "") << args;
    EXPECT_EQ(lines_of(o.err).size(), 1u) << o.err;
  }
  EXPECT_NE(run_sim("--ticks 5 --bogus").err.find("'--bogus'"), std::string::npos);
  const std::string unwritable = ::testing::TempDir() + "no/such/dir/dump.json";
  const std::string twice = ::testing::TempDir() + "tavimor_sim_twice." + std::to_string(getpid());
  const Outcome clash = run_sim("--ticks 1 --series " + twice + " --newick " + twice);
  EXPECT_EQ(clash.status, 2);
  EXPECT_NE(clash.err.find("--newick: '" + twice + "' is also written by --series"), std::string::npos)
      << clash.err;
  for (const std::string flag : {"--dump", "--series", "--phylogeny", "--newick"}) {
    const Outcome o = run_sim("--ticks 1 " + flag + " " + unwritable);
    EXPECT_EQ(o.status, 2) << flag;
    EXPECT_EQ(o.out, "") << flag;
    EXPECT_NE(o.err.find(flag + ": cannot write"), std::string::npos) << o.err;
  }
}

TEST(SimRunner, TracesTheFirstEveryNthAndTheLastTickOnce) {
  const Outcome o = run_sim("--founders 3 --ticks 10 --every 4");
  EXPECT_EQ(o.status, 0);
  const std::vector<std::string> lines = lines_of(o.out);
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::string> ticks = {"0", "4", "8", "10"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(well_formed(lines[i])) << lines[i];
    EXPECT_EQ(field(lines[i], "tick"), ticks[i]);
  }
  EXPECT_EQ(field(lines[0], "population"), "3");
  EXPECT_NE(o.err.find("10 ticks"), std::string::npos) << o.err;

  EXPECT_EQ(lines_of(run_sim("--ticks 0").out).size(), 1u);
  EXPECT_EQ(lines_of(run_sim("--ticks 8 --every 4").out).size(), 3u);
  EXPECT_EQ(lines_of(run_sim("--ticks 9 --every 0").out).size(), 2u);
  EXPECT_EQ(run_sim("--ticks 9 --quiet").out, "");
}

TEST(SimRunner, TwoRunsPrintTheSameAndTheDumpMatchesTheLastDigest) {
  const std::string args = "--ticks 400 --every 100 --pilot --hazard-at 150:30 --hazard-at 300:-9 --dump -";
  const Outcome first = run_sim(args);
  const Outcome second = run_sim(args);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, second.out);
  const std::vector<std::string> lines = lines_of(first.out);
  ASSERT_EQ(lines.size(), 6u);
  const std::string& dump = lines.back();
  EXPECT_EQ(first.out.substr(first.out.size() - dump.size() - 1), dump + "\n");
  EXPECT_EQ(field(lines[4], "digest"), tavimor::world::cell_stage::dump_digest(dump));
  EXPECT_NE(dump.find(R"("hazard":-9,)"), std::string::npos);
  EXPECT_NE(dump.find(R"("pilot":)"), std::string::npos);
  EXPECT_NE(run_sim("--ticks 400 --every 100").out, first.out.substr(0, first.out.size() - dump.size() - 1));
}

// A change set for tick T acts before tick T + 1 runs: never in the line of
// tick T, and not at all when T is the last tick.
TEST(SimRunner, HazardChangesTakeEffectAfterTheirTick) {
  EXPECT_NE(run_sim("--ticks 0 --hazard 5 --quiet --dump -").out.find(R"("hazard":0,)"), std::string::npos);
  EXPECT_NE(run_sim("--ticks 1 --hazard 5 --quiet --dump -").out.find(R"("hazard":5,)"), std::string::npos);
  EXPECT_NE(run_sim("--ticks 2 --hazard-at 2:9 --quiet --dump -").out.find(R"("hazard":0,)"),
            std::string::npos);
  EXPECT_NE(run_sim("--ticks 2 --hazard-at 1:4 --hazard-at 1:6 --quiet --dump -").out.find(R"("hazard":6,)"),
            std::string::npos);
  const std::vector<std::string> calm = lines_of(run_sim("--ticks 3 --every 1").out);
  const std::vector<std::string> stormy = lines_of(run_sim("--ticks 3 --every 1 --hazard-at 1:500").out);
  ASSERT_EQ(calm.size(), 4u);
  ASSERT_EQ(stormy.size(), 4u);
  EXPECT_EQ(stormy[1], calm[1]);
  EXPECT_NE(stormy[2], calm[2]);
}

TEST(SimRunner, ADumpFileHoldsTheDumpAndOneNewline) {
  const std::string path =
      ::testing::TempDir() + "tavimor_sim_dump." + std::to_string(getpid()) + ".json";
  const Outcome o = run_sim("--ticks 3 --quiet --dump " + path);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  const std::string text = read_file(path);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  EXPECT_EQ(text.substr(0, 10), R"({"tick":3,)");
  std::remove(path.c_str());
}

}  // namespace
