#pragma once
// The files an experiment asks the runner for beside its trace: the time
// series, written row by row as the run goes, and the phylogeny in CSV and
// Newick, written once at the end.

#include <fstream>
#include <optional>
#include <string>

#include "options.hpp"
#include "series.hpp"
#include "tavimor/world/cell_stage.hpp"

namespace tavimor::sim_runner {

struct OutputFile {
  std::string flag;
  std::string path;
  std::ofstream file;
};

class ExperimentOutputs {
 public:
  // Opens every file asked for; on failure the message names the flag and file.
  [[nodiscard]] std::optional<std::string> open(const RunOptions& options);

  // After every tick, and tick 0; with_row: the tick gets a series row.
  void after_tick(const world::cell_stage::CellWorld& world, bool with_row);

  // Writes the phylogeny files and flushes all; the message names what failed.
  [[nodiscard]] std::optional<std::string> finish(const world::cell_stage::CellWorld& world);

 private:
  std::optional<OutputFile> series_;
  std::optional<OutputFile> phylogeny_;
  std::optional<OutputFile> newick_;
  SeriesTally tally_;
};

}  // namespace tavimor::sim_runner
