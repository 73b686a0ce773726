// Runs the tavimor-sim binary as a user would and checks what it prints.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "recorded_session.hpp"
#include "tavimor/world/state_dump.hpp"
#include "tavimor/world_io/replay.hpp"
#include "tavimor/world_io/save_format.hpp"

namespace {

// The status stays -1 when the run could not be started or did not end by exiting, so it cannot be
// mistaken for an exit code.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as empty text, so a test that needs the file to exist has to
// check for more than equality with "".
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// CTest runs the cases of both builds side by side: each file gets its own name.
std::string temp_path(const std::string& name) {
  // The process id keeps parallel test processes apart; the counter keeps calls within one process
  // apart, since names like "stderr" are asked for on each run.
  static int made = 0;
  return ::testing::TempDir() + "tavimor_sim_" + name + "." + std::to_string(getpid()) + "." +
         std::to_string(made++);
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and a child
// started next sees all of it. Existing content is replaced.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Names in the folder of path that start with its file name, path itself
// included, and the hidden temporaries that start with a dot and that name.
std::vector<std::string> files_beside(const std::string& path) {
  // The path must contain a slash, or the whole of it would be taken as the folder; a file in the
  // working directory is therefore given as ./name.
  const std::size_t slash = path.rfind('/');
  const std::string folder = path.substr(0, slash);
  const std::string prefix = path.substr(slash + 1);
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // rfind with position 0 looks at the start of the name only, which makes it a prefix test.
    if (name.rfind(prefix, 0) == 0 || name.rfind("." + prefix, 0) == 0) names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Shell redirections may follow the arguments (standard error is taken already),
// and shell commands precede the run.
Outcome run_sim(const std::string& args, const std::string& redirections = "",
                const std::string& before = "") {
  // popen captures standard output alone, so standard error goes to a file that is read once the
  // run has ended.
  const std::string err_path = temp_path("stderr");
  // The shell splits this line, so arguments and paths are unquoted and must hold no spaces. The
  // redirections come last and can close or replace the pipe that popen set up as standard output;
  // a command in before has to bring its own separator.
  const std::string command =
      before + std::string(TAVIMOR_SIM_BINARY) + " " + args + " 2>" + err_path + " " + redirections;
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  // Reads up to end of file before waiting: a child that fills the pipe would otherwise block and
  // never exit. Appending by length keeps the bytes as they are.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    outcome.out.append(buffer, n);
  // Waits for the command to end, after which the file with standard error is complete.
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.err = read_file(err_path);
  std::remove(err_path.c_str());
  return outcome;
}

// A final newline adds no empty line: "a\n" and "a" both give one line, and empty text gives none.
// Tests that care about the newline itself compare the raw text.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first "name=" in the line counts, so a name that is the tail of an earlier field's name
// would find that one. In "tick=4 population=3" the name population is found at 7, its value
// starts at 18 and runs to the end, as substr clamps the length when no space follows. An absent
// field gives an empty string.
std::string field(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(name + "=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 1;
  return line.substr(start, line.find(' ', start) - start);
}

// Exactly the named fields in order, single spaces, decimal values and a
// 16-digit lowercase hex digest.
bool well_formed(const std::string& line) {
  const std::vector<std::string> names = {"tick",           "population",        "species",
                                          "max_generation", "resource_pool",     "resource_points",
                                          "ancestry",       "speciation_events", "energy_total",
                                          "digest"};
  // Extraction skips any run of white space, so spacing is not checked here. The tokens are joined
  // again with single spaces, and the comparison at the end catches double spaces, trailing text
  // and extra fields.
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

// The binary started directly, its standard output the write end of a pipe whose
// read end is closed at once, with SIGPIPE ignored, as a shell pipeline into a
// reader that quit early leaves it.
Outcome run_sim_into_closed_pipe(const std::vector<std::string>& args) {
  // popen would keep the read end open, so the pipe and the child are made by hand. Standard
  // output is not captured, and out stays empty.
  Outcome outcome;
  const std::string err_path = temp_path("stderr");
  int ends[2];
  if (pipe(ends) != 0) return outcome;
  const pid_t child = fork();
  if (child == 0) {
    // An ignored signal stays ignored across execv, so a write to the broken pipe returns an error
    // to the program instead of killing it.
    std::signal(SIGPIPE, SIG_IGN);
    dup2(ends[1], STDOUT_FILENO);
    // The child must not keep the read end: while any process holds it, the pipe is not broken,
    // and writes would succeed until it filled up and then block.
    close(ends[0]);
    close(ends[1]);
    if (std::freopen(err_path.c_str(), "w", stderr) == nullptr) _exit(126);
    // execv wants pointers to mutable characters and a null at the end. The strings in args stay
    // alive in the child's copy of memory until the new program replaces it.
    std::vector<char*> argv = {const_cast<char*>(TAVIMOR_SIM_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit leaves the test process's exit handlers and buffered output alone, which the fork
    // copied. 126 and 127 differ from the codes the tests expect of the program: 0, 1 and 2.
    _exit(127);
  }
  // From here no reader is left. The child may have started already and got a few lines into the
  // pipe, so callers can't expect the very first write to fail.
  close(ends[0]);
  close(ends[1]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.err = read_file(err_path);
  std::remove(err_path.c_str());
  return outcome;
}

// Exit code 2 stands for arguments or files refused before the run, as opposed to 1 for a run that
// fails on the way. Empty standard output shows that not even the line for tick 0 was printed.
TEST(SimRunner, ABadArgumentIsNamedOnOneLineAndNothingRuns) {
  for (const std::string args : {"--ticks 5 --bogus", "--ticks five", "--hazard-at 3", "--every",
                                 "--founders 4294967295", "--dump --quiet", "--load"}) {
    const Outcome o = run_sim(args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_EQ(o.out, "") << args;
    EXPECT_EQ(lines_of(o.err).size(), 1u) << o.err;
  }
  EXPECT_NE(run_sim("--ticks 5 --bogus").err.find("'--bogus'"), std::string::npos);
  // "--dump --quiet" was among the cases: the refused word must not have become a file in the
  // working directory.
  EXPECT_EQ(files_beside("./--quiet").size(), 0u);
  const std::string unwritable = ::testing::TempDir() + "no/such/dir/dump.json";
  const std::string twice = ::testing::TempDir() + "tavimor_sim_twice." + std::to_string(getpid());
  // Two outputs may not share one path, since one would overwrite the other; the message names
  // both options.
  const Outcome clash = run_sim("--ticks 1 --series " + twice + " --newick " + twice);
  EXPECT_EQ(clash.status, 2);
  EXPECT_NE(clash.err.find("--newick '" + twice + "' and --series '" + twice + "' are one file"),
            std::string::npos)
      << clash.err;
  // The folder does not exist. Every output option has to find that out before tick 0 is traced,
  // not when the run is over and its results are lost.
  for (const std::string flag : {"--dump", "--series", "--phylogeny", "--newick"}) {
    std::string args = "--ticks 1 ";
    args.append(flag).append(" ").append(unwritable);
    const Outcome o = run_sim(args);
    EXPECT_EQ(o.status, 2) << flag;
    EXPECT_EQ(o.out, "") << flag;
    EXPECT_NE(o.err.find(std::string(flag).append(": cannot write")), std::string::npos) << o.err;
  }
}

TEST(SimRunner, TracesTheFirstEveryNthAndTheLastTickOnce) {
  const Outcome o = run_sim("--founders 3 --ticks 10 --every 4");
  EXPECT_EQ(o.status, 0);
  const std::vector<std::string> lines = lines_of(o.out);
  ASSERT_EQ(lines.size(), 4u);
  // Multiples of 4 from 0, then the last tick, which is not a multiple.
  const std::vector<std::string> ticks = {"0", "4", "8", "10"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(well_formed(lines[i])) << lines[i];
    EXPECT_EQ(field(lines[i], "tick"), ticks[i]);
  }
  EXPECT_EQ(field(lines[0], "population"), "3");
  EXPECT_NE(o.err.find("10 ticks"), std::string::npos) << o.err;

  // Ticks that qualify twice are printed once: tick 0 is both first and last here, and 8 is both
  // last and a multiple of 4 in the next run, which gives 0, 4 and 8. With a step of 0 only 0 and
  // 9 remain.
  EXPECT_EQ(lines_of(run_sim("--ticks 0").out).size(), 1u);
  EXPECT_EQ(lines_of(run_sim("--ticks 8 --every 4").out).size(), 3u);
  EXPECT_EQ(lines_of(run_sim("--ticks 9 --every 0").out).size(), 2u);
  EXPECT_EQ(run_sim("--ticks 9 --quiet").out, "");
}

// With the dump on standard output, trace lines go to standard error.
TEST(SimRunner, TwoRunsPrintTheSameAndTheDumpMatchesTheLastDigest) {
  const std::string args =
      "--ticks 400 --every 100 --pilot --hazard-at 150:30 --hazard-at 300:-9 --dump -";
  const Outcome first = run_sim(args);
  const Outcome second = run_sim(args);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, second.out);
  // The dump is the only thing on standard output: one line and its newline.
  ASSERT_EQ(lines_of(first.out).size(), 1u);
  const std::string dump = lines_of(first.out).back();
  EXPECT_EQ(first.out, dump + "\n");
  std::vector<std::string> lines = lines_of(first.err);
  // Five trace lines, for ticks 0, 100, 200, 300 and 400, and the closing summary, which is taken
  // off before the two runs are compared.
  ASSERT_EQ(lines.size(), 6u) << first.err;
  EXPECT_NE(lines.back().find("400 ticks"), std::string::npos);
  lines.pop_back();
  std::vector<std::string> second_lines = lines_of(second.err);
  ASSERT_EQ(second_lines.size(), 6u);
  second_lines.pop_back();
  EXPECT_EQ(lines, second_lines);
  // The digest is taken over the dump's text without the newline, so the last trace line can be
  // checked against a dump from outside the program.
  EXPECT_EQ(field(lines[4], "digest"), tavimor::world::cell_stage::dump_digest(dump));
  EXPECT_NE(dump.find(R"("hazard":-9,)"), std::string::npos);
  EXPECT_NE(dump.find(R"("pilot":)"), std::string::npos);
  // The same run without --dump prints its trace on standard output, with identical lines: sending
  // the dump elsewhere does not alter the simulation.
  const std::string traced =
      run_sim("--ticks 400 --every 100 --pilot --hazard-at 150:30 --hazard-at 300:-9").out;
  EXPECT_EQ(lines_of(traced), lines);
  // Guards against flags that are read but have no effect: without the pilot and the hazard
  // changes the trace must differ.
  EXPECT_NE(run_sim("--ticks 400 --every 100").out, traced);
}

// A change set for tick T acts before tick T + 1 runs: never in the line of
// tick T, and not at all when T is the last tick.
TEST(SimRunner, HazardChangesTakeEffectAfterTheirTick) {
  // --hazard is a change at tick 0, so a run of no ticks still dumps the level 0 and a run of one
  // tick dumps 5. The same holds for a change at tick 2 of a run that ends there, and of two
  // changes at one tick the later counts.
  EXPECT_NE(run_sim("--ticks 0 --hazard 5 --quiet --dump -").out.find(R"("hazard":0,)"),
            std::string::npos);
  EXPECT_NE(run_sim("--ticks 1 --hazard 5 --quiet --dump -").out.find(R"("hazard":5,)"),
            std::string::npos);
  EXPECT_NE(run_sim("--ticks 2 --hazard-at 2:9 --quiet --dump -").out.find(R"("hazard":0,)"),
            std::string::npos);
  EXPECT_NE(run_sim("--ticks 2 --hazard-at 1:4 --hazard-at 1:6 --quiet --dump -")
                .out.find(R"("hazard":6,)"),
            std::string::npos);
  const std::vector<std::string> calm = lines_of(run_sim("--ticks 3 --every 1").out);
  const std::vector<std::string> stormy =
      lines_of(run_sim("--ticks 3 --every 1 --hazard-at 1:500").out);
  ASSERT_EQ(calm.size(), 4u);
  ASSERT_EQ(stormy.size(), 4u);
  // The change is set for tick 1: the line of tick 1 is still equal, and tick 2 is the first to
  // differ.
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
  // The first newline is also the last byte, so there is exactly one.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  EXPECT_EQ(text.substr(0, 10), R"({"tick":3,)");
  std::remove(path.c_str());
}

// A closed standard output is reopened read-only on /dev/null: no file ever
// takes its descriptor, and a due trace line fails loudly.
TEST(SimRunner, WriteFailuresOnStandardOutputStopTheRunWithOneLine) {
  const std::string path = temp_path("dump") + ".json";
  // Known old content shows whether a failed run touched the target.
  write_file(path, "old\n");
  // The first closes standard output, the second accepts the open but fails each write for lack of
  // space. Both have to end alike, with exit code 1 and the tick named.
  for (const std::string redirection : {">&-", ">/dev/full"}) {
    const Outcome o = run_sim("--ticks 10 --dump " + path, redirection);
    EXPECT_EQ(o.status, 1) << redirection;
    ASSERT_EQ(lines_of(o.err).size(), 1u) << o.err;
    EXPECT_NE(o.err.find("trace at tick 0: writing to standard output failed"), std::string::npos)
        << o.err;
    // A failed run leaves the earlier dump as it was, and the count of 1 below is that file alone,
    // with no temporary next to it.
    EXPECT_EQ(read_file(path), "old\n") << redirection;
    EXPECT_EQ(files_beside(path).size(), 1u) << "a temporary was left beside " << path;
  }
  // With --quiet nothing is due on standard output, so its being closed does no harm and the dump
  // file is written in full. Once the dump itself is to go there, the run fails.
  const Outcome quiet = run_sim("--ticks 10 --quiet --dump " + path, ">&-");
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(read_file(path), run_sim("--ticks 10 --quiet --dump -").out);
  EXPECT_EQ(run_sim("--ticks 10 --quiet --dump -", ">&-").status, 1);
  std::remove(path.c_str());

  const Outcome gone = run_sim_into_closed_pipe({"--ticks", "20000", "--every", "1"});
  EXPECT_EQ(gone.status, 1);
  ASSERT_EQ(lines_of(gone.err).size(), 1u) << gone.err;
  EXPECT_NE(gone.err.find("Broken pipe"), std::string::npos) << gone.err;
  // Skips the five characters of "tick " to read the number of the failing tick. The bound is 100
  // rather than 0 because early lines may get through before the reader is gone; a run that
  // ignored the error would reach 20000.
  EXPECT_LT(std::stoull(gone.err.substr(gone.err.find("tick ") + 5)), 100u) << "the run went on";
}

// Stopped at T1 and resumed to T2, a run prints what the straight run prints
// from T1 on and leaves the same dump; the flags mean what they meant, and
// those that act at tick 0 only are refused for the resumed run.
TEST(SimRunner, ARunResumedFromItsDumpGoesOnAsTheStraightRun) {
  // The change at tick 35 lies after the stop at 30, so it can act only in the resumed part. These
  // flags are given to both runs, while those in from_genesis act on the start and are carried by
  // the dump.
  const std::string flags = "--hazard-at 35:-7 --every 10";
  const std::string from_genesis = "--founders 400 --hazard -400 --pilot " + flags;
  const std::string t1 = temp_path("t1") + ".json";
  const std::string t2 = temp_path("t2") + ".json";
  const std::string resumed = temp_path("resumed") + ".json";
  const Outcome straight = run_sim("--ticks 60 --dump " + t2 + " " + from_genesis);
  ASSERT_EQ(run_sim("--ticks 30 --quiet --dump " + t1 + " " + from_genesis).status, 0);
  const std::string resume = "--load " + t1 + " --ticks 60 --dump " + resumed;
  const std::vector<std::pair<std::string, std::string>> tick_zero_only = {
      {" --hazard -400", "tavimor-sim: --hazard: "}, {" --pilot", "tavimor-sim: --pilot: "}};
  // The refusal has to come before any output is opened, hence the check that no file exists
  // beside the resumed dump's path.
  for (const auto& [flag, message] : tick_zero_only) {
    const Outcome refused = run_sim(resume + flag);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind(message, 0), 0u) << refused.err;
    EXPECT_EQ(lines_of(refused.err).size(), 1u) << refused.err;
    EXPECT_EQ(files_beside(resumed).size(), 0u);
  }
  const Outcome go_on = run_sim(resume + " " + flags);
  EXPECT_EQ(go_on.status, 0) << go_on.err;
  const std::vector<std::string> all = lines_of(straight.out);
  ASSERT_EQ(all.size(), 7u);
  // The straight run has lines for 0, 10 and so on to 60. Dropping three leaves 30, 40, 50 and 60:
  // a resumed run prints its starting tick again as its first line.
  EXPECT_EQ(lines_of(go_on.out), std::vector<std::string>(all.begin() + 3, all.end()));
  // The summary counts the ticks this process ran, 60 - 30, not the tick it reached.
  EXPECT_NE(go_on.err.find("30 ticks"), std::string::npos) << go_on.err;
  EXPECT_EQ(read_file(resumed), read_file(t2));
  EXPECT_NE(read_file(t2).find(R"("hazard":-7,)"), std::string::npos);

  const Outcome backwards = run_sim("--load " + t1 + " --ticks 29");
  EXPECT_EQ(backwards.status, 2);
  EXPECT_EQ(backwards.err, "tavimor-sim: --ticks: 29 is before the loaded dump's tick 30\n");
  for (const std::string& path : {t1, t2, resumed}) std::remove(path.c_str());
}

// A game's save loads as the dump it carries; a save of another version is
// refused by name.
TEST(SimRunner, AGamesSaveLoadsAsItsWorld) {
  const std::string dump = temp_path("dump") + ".json";
  const std::string save = temp_path("game") + ".save";
  ASSERT_EQ(run_sim("--ticks 30 --quiet --pilot --hazard -40 --dump " + dump).status, 0);
  const std::string saved = tavimor::world_io::write_save({}, read_file(dump));
  write_file(save, saved);
  const Outcome from_dump = run_sim("--load " + dump + " --ticks 70 --every 10 --dump -");
  const Outcome from_save = run_sim("--load " + save + " --ticks 70 --every 10 --dump -");
  EXPECT_EQ(from_save.status, 0) << from_save.err;
  EXPECT_EQ(from_save.out, from_dump.out);
  // The trace, without the last line's timing.
  std::vector<std::string> trace = lines_of(from_save.err);
  std::vector<std::string> expected = lines_of(from_dump.err);
  ASSERT_EQ(trace.size(), 6u);
  trace.pop_back();
  expected.pop_back();
  EXPECT_EQ(trace, expected);
  write_file(save, "tavimor-save 2" + saved.substr(saved.find('\n')));
  const Outcome refused = run_sim("--load " + save + " --ticks 70");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "tavimor-sim: --load '" + save +
                             "': version: '2' is not 1, the version this build reads\n");
  for (const std::string& path : {dump, save}) std::remove(path.c_str());
}

TEST(SimRunner, AReplayTracesAsTheRunWithTheSameInputs) {
  const std::string replay = temp_path("replay") + ".txt";
  const std::string replayed = temp_path("replayed") + ".json";
  const std::string ran = temp_path("ran") + ".json";
  // Designated at tick 0, the hazard changed after tick 100, three ticks after
  // the recording's last digest.
  write_file(replay,
             "tavimor-replay 1\ndigest-every 300\ngenesis 828927532781 6\nd\nt 100\nh 50\n"
             "t 503\nend\n");
  const Outcome from_replay = run_sim("--replay " + replay + " --every 100 --dump " + replayed);
  const Outcome from_run =
      run_sim("--pilot --hazard-at 100:50 --ticks 603 --every 100 --dump " + ran);
  EXPECT_EQ(from_replay.status, 0) << from_replay.err;
  EXPECT_EQ(lines_of(from_replay.out).size(), 8u);
  EXPECT_EQ(from_replay.out, from_run.out);
  EXPECT_EQ(read_file(replayed), read_file(ran));
  EXPECT_NE(from_replay.err.find("603 ticks"), std::string::npos) << from_replay.err;
  const Outcome onto_itself = run_sim("--replay " + replay + " --dump " + replay);
  EXPECT_EQ(onto_itself.status, 2);
  EXPECT_EQ(lines_of(onto_itself.err).size(), 1u) << onto_itself.err;
  for (const std::string& path : {replay, replayed, ran}) std::remove(path.c_str());
}

TEST(SimRunner, ARecordedSessionMeetsItsDigestsAndAnEditedOneStopsAtTheFirstThatDiffers) {
  namespace input = tavimor::world_io::replay_input;
  const auto session = tavimor::world_io::testing::record_session();
  const std::string path = temp_path("session") + ".txt";
  write_file(path, tavimor::world_io::write_replay(session.replay));
  const Outcome replayed = run_sim("--replay " + path + " --every 300");
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  const std::vector<std::string> lines = lines_of(replayed.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(well_formed(lines.back())) << lines.back();
  EXPECT_EQ(field(lines.back(), "digest"), state_digest(session.final_world));
  // Two runs of trace lines: one from the start, one from the new world's tick 0.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return field(l, "tick") == "0"; }),
            2);

  tavimor::world_io::Replay edited = session.replay;
  auto& events = edited.events;
  const auto hazard = std::find_if(events.begin(), events.end(), [](const auto& e) {
    return std::holds_alternative<input::Hazard>(e);
  });
  ASSERT_NE(hazard, events.end());
  std::get<input::Hazard>(*hazard).level -= 1;
  const auto check = std::find_if(
      hazard, events.end(), [](const auto& e) { return std::holds_alternative<input::Check>(e); });
  ASSERT_NE(check, events.end());
  write_file(path, tavimor::world_io::write_replay(edited));
  const Outcome diverged = run_sim("--replay " + path + " --quiet");
  EXPECT_EQ(diverged.status, 3);
  EXPECT_EQ(lines_of(diverged.err).size(), 1u) << diverged.err;
  EXPECT_EQ(diverged.err.rfind("tavimor-sim: --replay '" + path + "': tick " +
                                   std::to_string(std::get<input::Check>(*check).tick) +
                                   ": the recorded digest is ",
                               0),
            0u)
      << diverged.err;

  write_file(path, "tavimor-replay 1\ndigest-every 300\ngenesis 1 2\nt 0\nend\n");
  const Outcome malformed = run_sim("--replay " + path);
  EXPECT_EQ(malformed.status, 2);
  EXPECT_EQ(malformed.err, "tavimor-sim: --replay '" + path +
                               "': line 4: ticks: is 0; a run of "
                               "ticks has one\n");
  std::remove(path.c_str());
}

TEST(SimRunner, ADumpThatCannotBeLoadedIsNamedOnOneLine) {
  const std::string path = temp_path("bad") + ".json";
  // The first is valid JSON with a member of the wrong type, the second breaks off and is no JSON
  // at all. Both are reported under the file's name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"tick":"x"})", "tick: is not an integer"},
      {"{", "not valid JSON"},
  };
  for (const auto& [text, problem] : cases) {
    write_file(path, text);
    const Outcome o = run_sim("--load " + path + " --ticks 1");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(lines_of(o.err).size(), 1u) << o.err;
    EXPECT_EQ(o.err.rfind("tavimor-sim: --load '" + path + "': ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(problem), std::string::npos) << o.err;
  }
  // truncate extends the file without writing data, so the size limit is tested at almost no cost
  // in disk space.
  ASSERT_EQ(truncate(path.c_str(), std::int64_t{1} << 30), 0);  // a sparse gigabyte
  const Outcome huge = run_sim("--load " + path);
  EXPECT_EQ(huge.status, 2);
  EXPECT_NE(huge.err.find("the dump is larger than"), std::string::npos) << huge.err;
  std::remove(path.c_str());
  // The file is gone by now, so the message carries the system's reason for the failed open.
  EXPECT_NE(run_sim("--load " + path).err.find("cannot read it: No such file"), std::string::npos);
}

// Reading a large save under a limit on the address space (which the
// sanitizers' shadow memory cannot run under): a save is read whole, where a
// dump is parsed as it is read.
TEST(SimRunner, RunningOutOfMemoryIsOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  const std::string path = temp_path("large") + ".json";
  write_file(path, "tavimor-save 1\n");
  ASSERT_EQ(truncate(path.c_str(), std::int64_t{100} << 20), 0);
  const Outcome o = run_sim("--load " + path, "", "ulimit -v 100000; ");
  std::remove(path.c_str());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "tavimor-sim: out of memory\n");
}

// The fields of the CSV rows after the header, line ends dropped.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  // The text must hold at least the header line, which is removed at the end.
  std::vector<std::vector<std::string>> rows;
  for (std::string line : lines_of(text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    // getline yields no field after a final comma: "a,b," would give two fields instead of three,
    // so the empty last one is added by hand.
    if (line.back() == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  rows.erase(rows.begin());
  return rows;
}

// A series on its own cadence is the per-tick series at those ticks, its
// births, deaths and culls summed since the previous row; the trace and, with
// the cadence of --every, the series' bytes stay as they were.
TEST(SimRunner, TheSeriesCanHaveItsOwnCadence) {
  const std::string run = "--founders 400 --hazard -400 --hazard-at 300:400 --ticks 1200 ";
  const std::string own = temp_path("own") + ".csv";
  const std::string per_tick = temp_path("per_tick") + ".csv";
  const std::string traced = temp_path("traced") + ".csv";
  const Outcome cadenced = run_sim(run + "--every 0 --series-every 97 --series " + own);
  ASSERT_EQ(cadenced.status, 0) << cadenced.err;
  // The series options leave the trace as it is.
  EXPECT_EQ(cadenced.out, run_sim(run + "--every 0").out);
  ASSERT_EQ(run_sim(run + "--quiet --every 97 --series " + traced).status, 0);
  EXPECT_EQ(read_file(own), read_file(traced));
  ASSERT_EQ(run_sim(run + "--quiet --every 0 --series-every 1 --series " + per_tick).status, 0);

  const auto fine = csv_rows(read_file(per_tick));
  const auto coarse = csv_rows(read_file(own));
  ASSERT_EQ(fine.size(), 1201u);
  // 1200 / 97 is 12, so the multiples 0 to 1164 make 13 rows, and tick 1200, which is no multiple,
  // adds the last: 14.
  ASSERT_EQ(coarse.size(), 1200u / 97 + 2);
  constexpr std::size_t BIRTHS = 8;  // then deaths and culls
  // Running sums over all ticks so far, and their values at the previous coarse row. The
  // difference is what happened since that row.
  std::array<std::uint64_t, 3> fine_total{};
  std::array<std::uint64_t, 3> coarse_total{};
  std::size_t next = 0;
  for (std::size_t tick = 0; tick < fine.size(); ++tick) {
    for (std::size_t i = 0; i < 3; ++i) fine_total[i] += std::stoull(fine[tick][BIRTHS + i]);
    if (tick % 97 != 0 && tick != 1200) continue;
    ASSERT_LT(next, coarse.size());
    std::vector<std::string> row = coarse[next++];
    EXPECT_EQ(row[0], std::to_string(tick));
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(std::stoull(row[BIRTHS + i]), fine_total[i] - coarse_total[i]) << tick;
      coarse_total[i] = fine_total[i];
      // The three counts are the only columns that depend on the cadence. Once checked, they are
      // replaced by the per-tick values, so that one comparison covers all the other columns.
      row[BIRTHS + i] = fine[tick][BIRTHS + i];
    }
    EXPECT_EQ(row, fine[tick]);
  }
  // Every coarse row was matched to a tick, with none left over.
  EXPECT_EQ(next, coarse.size());
  // Without births, deaths and culls in this run the sums above would agree as mere zeros. A
  // change to the hazard levels or to the length has to keep all three happening.
  EXPECT_GT(fine_total[0], 0u);
  EXPECT_GT(fine_total[1], 0u);
  EXPECT_GT(fine_total[2], 0u);
  for (const std::string& path : {own, per_tick, traced}) std::remove(path.c_str());
}

// Asked-for help is a success: code 0 and nothing on standard error. In the third case the help
// flag ends the reading before --bogus, and no run starts for --ticks 5.
TEST(SimRunner, HelpGoesToStandardOutput) {
  for (const std::string flag : {"-h", "--help", "--ticks 5 --help --bogus"}) {
    const Outcome o = run_sim(flag);
    EXPECT_EQ(o.status, 0) << flag;
    EXPECT_EQ(o.err, "") << flag;
    EXPECT_EQ(o.out.rfind("usage: tavimor-sim [--seed N]", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("--founders N"), std::string::npos);
  }
}

}  // namespace
