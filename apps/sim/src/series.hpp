#pragma once
// The time series of a run: one CSV row per traced tick with the population,
// species, food, what happened since the previous row and the traits of the
// living cells. RFC 4180 text (CRLF line ends, a header row, no quoting
// needed), so spreadsheet tools, pandas and R read it without options.

#include <cstdint>
#include <string>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::sim_runner {

// Births, deaths and culls summed over the ticks since the last row.
struct SeriesTally {
  std::uint64_t births = 0;
  std::uint64_t deaths = 0;
  std::uint64_t culls = 0;

  void add(const world::cell_stage::TickReport& report);
};

[[nodiscard]] std::string series_header();

// The row for the world as it stands, with the tally since the previous row.
[[nodiscard]] std::string series_row(const world::cell_stage::CellWorld& world,
                                     const SeriesTally& since_last_row);

}  // namespace tavimor::sim_runner
