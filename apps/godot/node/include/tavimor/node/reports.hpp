#pragma once
// The text reports the game's interface shows or parses: the selected cell's
// genes and line of descent as compact JSON, and a one-line picture of the
// population's dominant traits. Each is built afresh on every call.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "tavimor/domain/genome.hpp"
#include "tavimor/world/cell_stage.hpp"

namespace tavimor::node {

using world::cell_stage::AncestryRecord;
using world::cell_stage::GeneSummary;

// A target tag as a short English phrase, e.g. "iron metabolism".
std::string describe_target(genome::TargetTag tag);

std::string genes_json(std::span<const GeneSummary> summaries);
std::string ancestry_json(std::span<const AncestryRecord> chain);

// Empty when nobody is alive.
std::string traits_summary(std::size_t population,
                           std::span<const world::cell_stage::CellHot> cells);

// The single-cell name of a locomotion mode, spelt "ameboid" for the third.
std::string_view cell_mode_name(std::uint8_t mode);

}  // namespace tavimor::node
