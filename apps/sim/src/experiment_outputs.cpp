#include "experiment_outputs.hpp"

#include <array>
#include <cstddef>
#include <ios>
#include <string_view>
#include <utility>

#include "phylogeny.hpp"

namespace tavimor::sim_runner {

namespace {

// Opens the file when the flag was given; the message says which could not be.
std::optional<std::string> open_output(std::optional<OutputFile>& out, std::string_view flag,
                                       const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  out.emplace(OutputFile{std::string(flag), *path, {}});
  out->file.open(*path, std::ios::binary | std::ios::trunc);
  if (out->file) return std::nullopt;
  return std::string(flag) + ": cannot write '" + *path + "'";
}

}  // namespace

std::optional<std::string> ExperimentOutputs::open(const RunOptions& options) {
  // Two outputs in one file would leave only the last one written.
  const std::array<std::pair<std::string_view, const std::optional<std::string>*>, 4> wanted = {
      {{"--dump", &options.dump},
       {"--series", &options.series},
       {"--phylogeny", &options.phylogeny},
       {"--newick", &options.newick}}};
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const auto& [flag, path] = wanted[i];
      if (*path && *path == *wanted[j].second) {
        return std::string(flag) + ": '" + **path + "' is also written by " +
               std::string(wanted[j].first);
      }
    }
  }
  if (auto p = open_output(series_, "--series", options.series)) return p;
  if (auto p = open_output(phylogeny_, "--phylogeny", options.phylogeny)) return p;
  if (auto p = open_output(newick_, "--newick", options.newick)) return p;
  if (series_) series_->file << series_header() << std::flush;
  return std::nullopt;
}

void ExperimentOutputs::after_tick(const world::cell_stage::CellWorld& world, bool with_row) {
  if (!series_) return;
  tally_.add(world.last_tick);
  if (!with_row) return;
  // Flushed per row so that a long run can be followed, and plotted, as it goes.
  series_->file << series_row(world, tally_) << std::flush;
  tally_ = {};
}

std::optional<std::string> ExperimentOutputs::finish(const world::cell_stage::CellWorld& world) {
  if (phylogeny_) phylogeny_->file << phylogeny_csv(world);
  if (newick_) newick_->file << phylogeny_newick(world);
  for (std::optional<OutputFile>* out : {&series_, &phylogeny_, &newick_}) {
    if (!*out) continue;
    (*out)->file.flush();
    if (!(*out)->file) return (*out)->flag + ": writing '" + (*out)->path + "' failed";
  }
  return std::nullopt;
}

}  // namespace tavimor::sim_runner
