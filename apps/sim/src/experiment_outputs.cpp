#include "experiment_outputs.hpp"

#include <unistd.h>

#include <array>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "phylogeny.hpp"

namespace tavimor::sim_runner {

namespace {

// What else a run reads or writes, as it appears in a message.
struct OtherFile {
  std::string shown;
  FileIdentity identity;
  // The loaded dump may be advanced in place: it is read whole before the
  // run, and only a complete later dump replaces it.
  bool dump_may_replace = false;
};

// Takes the step on each output asked for, in order, and stops at the first
// that fails, whose message it names by the output's flag.
template <typename Outputs, typename Step>
std::optional<std::string> each_output(const Outputs& outputs, Step step) {
  for (auto* out : outputs) {
    if (!*out) continue;
    if (auto problem = step(**out)) return (*out)->flag + ": " + *problem;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ExperimentOutputs::check(const RunOptions& options) {
  const bool dump_to_file = options.dump && *options.dump != "-";
  const std::array<std::tuple<std::optional<Output>*, std::string_view, std::optional<std::string>>,
                   4>
      wanted = {{{&dump_, "--dump", dump_to_file ? options.dump : std::nullopt},
                 {&series_, "--series", options.series},
                 {&phylogeny_, "--phylogeny", options.phylogeny},
                 {&newick_, "--newick", options.newick}}};
  std::vector<OtherFile> others;
  if (options.load) {
    if (auto identity = identity_of(*options.load)) {
      others.push_back({"--load '" + *options.load + "'", std::move(*identity), true});
    }
  }
  if (options.replay) {
    if (auto identity = identity_of(*options.replay)) {
      others.push_back({"--replay '" + *options.replay + "'", std::move(*identity)});
    }
  }
  if (options.dump == "-" || !options.quiet) {
    if (auto identity = identity_of_descriptor(STDOUT_FILENO)) {
      others.push_back({options.dump == "-" ? "--dump '-'" : "the trace on standard output",
                        std::move(*identity)});
    }
  }
  for (const auto& [out, flag, path] : wanted) {
    if (!path) continue;
    auto located = locate_output(*path);
    if (const auto* problem = std::get_if<std::string>(&located)) {
      return std::string(flag) + ": cannot write '" + *path + "': " + *problem;
    }
    OutputTarget& target = std::get<OutputTarget>(located);
    for (const OtherFile& other : others) {
      if (other.identity == target.identity && !(other.dump_may_replace && out == &dump_)) {
        return std::string(flag) + " '" + *path + "' and " + other.shown + " are one file";
      }
    }
    others.push_back({std::string(flag) + " '" + *path + "'", target.identity});
    out->emplace();
    (*out)->flag = flag;
    (*out)->target = std::move(target);
  }
  return std::nullopt;
}

std::optional<std::string> ExperimentOutputs::open() {
  if (auto problem = each_output(all(), [](Output& out) { return out.file.open(out.target); })) {
    return problem;
  }
  return write(series_, series_header());
}

std::optional<std::string> ExperimentOutputs::after_tick(const world::cell_stage::CellWorld& world,
                                                         bool with_row) {
  if (!series_) return std::nullopt;
  // Ticks without a row are tallied too, so a row covers everything since the row before it: with
  // rows at 10 and 20, the second covers ticks 11 to 20.
  tally_.add(world.last_tick);
  if (!with_row) return std::nullopt;
  const std::string row = series_row(world, tally_);
  tally_ = {};
  return write(series_, row);
}

std::optional<std::string> ExperimentOutputs::finish(const world::cell_stage::CellWorld& world,
                                                     std::string_view dump) {
  if (auto problem = write(dump_, dump)) return problem;
  if (phylogeny_) {
    if (auto problem = write(phylogeny_, phylogeny_csv(world))) return problem;
  }
  if (newick_) {
    if (auto problem = write(newick_, phylogeny_newick(world))) return problem;
  }
  // Completing and replacing are two passes on purpose: in a single pass, a later output that
  // failed to complete would find earlier targets already replaced.
  if (auto problem = each_output(all(), [](Output& out) { return out.file.complete(); })) {
    return problem;
  }
  return each_output(all(), [](Output& out) { return out.file.replace(); });
}

std::array<std::optional<ExperimentOutputs::Output>*, 4> ExperimentOutputs::all() {
  return {&dump_, &series_, &phylogeny_, &newick_};
}

std::optional<std::string> ExperimentOutputs::write(std::optional<Output>& out,
                                                    std::string_view text) {
  if (!out) return std::nullopt;
  if (auto problem = out->file.write(text)) return out->flag + ": " + *problem;
  return std::nullopt;
}

}  // namespace tavimor::sim_runner
