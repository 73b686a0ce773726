#include "series.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tavimor/world/wide_int.hpp"

namespace tavimor::sim_runner {

namespace {

using world::WideInt;
using world::cell_stage::CellCold;
using world::cell_stage::CellHot;
using world::cell_stage::CellWorld;
using world::cell_stage::TICKS_PER_DAY;

constexpr std::string_view LINE_END = "\r\n";

// Mean and maximum of one quantity over the living cells.
struct Spread {
  WideInt sum = 0;
  WideInt max = 0;
  std::size_t count = 0;

  void add(WideInt v) {
    // The first value replaces the initial 0, or a group of negative values would report a maximum
    // of 0: -8 and -3 give -3.
    max = count == 0 ? v : std::max(max, v);
    sum += v;
    ++count;
  }
};

// sum / count with three decimals, truncated toward zero: exact, and the same
// text on every machine.
std::string mean_text(const Spread& s) {
  // Without cells there is no mean: the field stays blank, and the division below never sees a
  // zero count.
  if (s.count == 0) return {};
  const WideInt thousandths = s.sum * 1000 / static_cast<WideInt>(s.count);
  const WideInt magnitude = thousandths < 0 ? -thousandths : thousandths;
  std::string fraction = world::to_decimal(magnitude % 1000);
  // Leading zeros keep the place value: 1005 thousandths leave 5 here, padded to 005 for 1.005.
  // The remainder has at most three digits, so the subtraction cannot wrap.
  fraction.insert(0, 3 - fraction.size(), '0');
  // The sign comes from the whole value, since the integer part of -0.333 is 0 and would lose it.
  std::string text = thousandths < 0 ? "-" : "";
  text += world::to_decimal(magnitude / 1000);
  text += '.';
  text += fraction;
  return text;
}

std::string max_text(const Spread& s) {
  return s.count == 0 ? std::string() : world::to_decimal(s.max);
}

constexpr std::array<std::string_view, 4> TRAITS = {"vision", "hearing", "smell", "speed"};
// The three locomotion modes, then cells without one.
constexpr std::array<std::string_view, 4> MODE_COLUMNS = {"cilia", "flagella", "amoeboid",
                                                          "no_locomotion"};

// An empty row marks the first field, so that field must not be empty or its comma goes missing;
// both callers begin with the tick.
std::string join(const std::vector<std::string>& fields) {
  std::string row;
  for (const std::string& f : fields) {
    if (!row.empty()) row += ',';
    row += f;
  }
  row += LINE_END;
  return row;
}

}  // namespace

void SeriesTally::add(const world::cell_stage::TickReport& report) {
  births += report.births;
  deaths += report.deaths;
  culls += report.culls;
}

std::string series_header() {
  std::vector<std::string> names = {
      "tick",           "day",       "population",      "species_founded", "species_alive",
      "max_generation", "food_pool", "resource_points", "births",          "deaths",
      "culls",          "pilot",     "energy_mean",     "energy_max"};
  for (const std::string_view trait : TRAITS) {
    names.push_back(std::string(trait) + "_mean");
    names.push_back(std::string(trait) + "_max");
  }
  for (const std::string_view mode : MODE_COLUMNS) names.emplace_back(mode);
  return join(names);
}

std::string series_row(const CellWorld& world, const SeriesTally& since_last_row) {
  Spread energy;
  std::array<Spread, TRAITS.size()> traits;
  std::array<std::uint64_t, MODE_COLUMNS.size()> modes{};
  for (const CellHot& cell : world.cells.hot()) {
    energy.add(cell.energy);
    const genome::Phenotype& p = cell.phenotype;
    const std::array<std::int32_t, TRAITS.size()> values = {p.vision, p.hearing, p.smell, p.speed};
    for (std::size_t i = 0; i < values.size(); ++i) traits[i].add(values[i]);
    ++modes[std::min<std::size_t>(p.mode, MODE_COLUMNS.size() - 1)];
  }
  std::unordered_set<std::uint64_t> species_alive;
  for (const CellCold& cell : world.cells.cold()) {
    if (cell.species) species_alive.insert(*cell.species);
  }

  const std::uint64_t tick = world.tick;
  std::vector<std::string> fields = {std::to_string(tick),
                                     std::to_string(tick / TICKS_PER_DAY),
                                     std::to_string(world.cells.size()),
                                     std::to_string(world.representatives.size()),
                                     std::to_string(species_alive.size()),
                                     std::to_string(world.max_generation()),
                                     std::to_string(world.resource_pool()),
                                     std::to_string(world.resource_points.size()),
                                     std::to_string(since_last_row.births),
                                     std::to_string(since_last_row.deaths),
                                     std::to_string(since_last_row.culls),
                                     world.has_pilot() ? std::to_string(world.pilot_id)
                                                       : std::string(),
                                     mean_text(energy),
                                     max_text(energy)};
  for (const Spread& s : traits) {
    fields.push_back(mean_text(s));
    fields.push_back(max_text(s));
  }
  for (const std::uint64_t count : modes) fields.push_back(std::to_string(count));
  return join(fields);
}

}  // namespace tavimor::sim_runner
