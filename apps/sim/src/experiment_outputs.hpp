#pragma once
// The files a run writes beside its trace: the dump, the time series (row by
// row as the run goes), and the phylogeny in CSV and Newick (at the end). Each
// replaces its target only once complete, so it is either the previous file or
// a whole new one, whatever ends the run.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "options.hpp"
#include "output.hpp"
#include "series.hpp"
#include "tavimor/world/cell_stage.hpp"

namespace tavimor::sim_runner {

class ExperimentOutputs {
 public:
  // Before anything is read or written: each path names a regular file or
  // nothing, and no two outputs, the loaded dump and standard output are one
  // file. The message names the flags and the path.
  [[nodiscard]] std::optional<std::string> check(const RunOptions& options);

  // Creates the temporaries, once the loaded dump has been checked as well.
  [[nodiscard]] std::optional<std::string> open();

  // After every tick, and tick 0; with_row: the tick gets a series row.
  [[nodiscard]] std::optional<std::string> after_tick(const world::cell_stage::CellWorld& world,
                                                      bool with_row);

  // Writes the dump's text (when it goes to a file) and the phylogeny, then
  // replaces the targets, none before all are complete.
  [[nodiscard]] std::optional<std::string> finish(const world::cell_stage::CellWorld& world,
                                                  std::string_view dump);

 private:
  struct Output {
    std::string flag;
    OutputTarget target;
    ReplacedFile file;
  };

  [[nodiscard]] std::optional<std::string> write(std::optional<Output>& out, std::string_view text);
  // Every output in the order they are opened, written and replaced.
  [[nodiscard]] std::array<std::optional<Output>*, 4> all();

  std::optional<Output> dump_;
  std::optional<Output> series_;
  std::optional<Output> phylogeny_;
  std::optional<Output> newick_;
  SeriesTally tally_;
};

}  // namespace tavimor::sim_runner
