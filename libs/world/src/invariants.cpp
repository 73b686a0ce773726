#include "tavimor/world/invariants.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/geometry.hpp"
#include "tavimor/world/tick_phases.hpp"

namespace tavimor::world::cell_stage {

namespace {

struct Broken {
  std::string_view invariant;
  std::uint64_t id = 0;
};

using Check = std::optional<Broken>;

// The table's rows are the living ids, and species are assigned within the tick.
Check rows_match_alive(const CellWorld& w) {
  const std::span<const EntityId> rows = w.cells.ids();
  const auto alive = w.alive.entries();
  for (std::size_t i = 0; i < rows.size() || i < alive.size(); ++i) {
    if (i >= rows.size()) return Broken{"the table holds the living ids", alive[i].first};
    if (i >= alive.size()) return Broken{"the table holds the living ids", rows[i]};
    // Of two different ids the smaller is the one the other lacks.
    if (rows[i] != alive[i].first)
      return Broken{"the table holds the living ids", std::min(rows[i], alive[i].first)};
  }
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (!w.cells.cold()[row].species) return Broken{"every cell has a species", rows[row]};
  }
  return std::nullopt;
}

// Sorted by id and append-only: the records before the mark are as they were
// (checked at the seam, so a check costs what the tick appended), and every
// new record's id is larger than the one before it.
Check ancestry_appended(const CellWorld& w, const InvariantMark& mark) {
  const auto& log = w.ancestry;
  if (log.size() < mark.ancestry_size) {
    return Broken{"the ancestry log only grows", log.empty() ? 0 : log.back().id};
  }
  for (std::size_t i = mark.ancestry_size == 0 ? 1 : mark.ancestry_size; i < log.size(); ++i) {
    if (log[i].id <= log[i - 1].id) return Broken{"the ancestry log is sorted by id", log[i].id};
    if (log[i].id >= w.next_id) return Broken{"the ancestry log holds only issued ids", log[i].id};
  }
  return std::nullopt;
}

// Dead cells keep their id in `sheltered` until dawn, so the set holds only
// issued ids, and is empty by day.
Check sheltered_this_night(const CellWorld& w) {
  const bool night = is_night(w.tick);
  for (const EntityId id : w.sheltered) {
    if (!night) return Broken{"sheltered is empty by day", id};
    if (id >= w.next_id) return Broken{"sheltered holds only issued ids", id};
  }
  return std::nullopt;
}

Check pilot_alive_or_absent(const CellWorld& w) {
  if (w.has_pilot() && !w.cells.contains(w.pilot_id))
    return Broken{"the pilot is alive or absent", w.pilot_id};
  return std::nullopt;
}

Check population_capped(const CellWorld& w) {
  if (w.cells.size() > POPULATION_CAP)
    return Broken{"at most 400 cells live", w.cells.ids().back()};
  return std::nullopt;
}

Check positions_in_dish(const CellWorld& w) {
  for (std::size_t row = 0; row < w.cells.size(); ++row) {
    if (!on_dish(w.cells.hot()[row].position))
      return Broken{"positions lie in the dish", w.cells.id(row)};
  }
  return std::nullopt;
}

bool has_record(const CellWorld& w, EntityId id) { return w.ancestry.find(id).has_value(); }

// Judged for the cells with an ancestry record, which are all the cells that
// genesis and births make; a cell placed by hand in a test has neither.
Check species_issued(const CellWorld& w) {
  for (std::size_t row = 0; row < w.cells.size(); ++row) {
    const std::optional<std::uint64_t> s = w.cells.cold()[row].species;
    if (s && *s >= w.next_species_id && has_record(w, w.cells.id(row)))
      return Broken{"species ids are below next_species_id", w.cells.id(row)};
  }
  for (const Representative& r : w.representatives) {
    if (r.species() >= w.next_species_id)
      return Broken{"species ids are below next_species_id", r.species()};
  }
  return std::nullopt;
}

Check representatives_kept(const CellWorld& w, const InvariantMark& mark) {
  const auto& kept = mark.representative_species;
  if (w.representatives.size() < kept.size()) {
    return Broken{"representatives are never removed", kept.back()};
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const Representative& r = w.representatives[i];
    if (r.species() != kept[i] || r.genome() != mark.representative_genomes[i]) {
      return Broken{"representatives are never rewritten", kept[i]};
    }
  }
  return std::nullopt;
}

void move_mark(const CellWorld& w, InvariantMark& mark) {
  mark.ancestry_size = w.ancestry.size();
  for (std::size_t i = mark.representative_species.size(); i < w.representatives.size(); ++i) {
    mark.representative_species.push_back(w.representatives[i].species());
    mark.representative_genomes.push_back(w.representatives[i].genome());
  }
}

}  // namespace

std::optional<std::string> broken_invariant(const CellWorld& world, InvariantMark& mark) {
  for (const Check& c :
       {rows_match_alive(world), ancestry_appended(world, mark), sheltered_this_night(world),
        pilot_alive_or_absent(world), population_capped(world), positions_in_dish(world),
        species_issued(world), representatives_kept(world, mark)}) {
    if (c) {
      return "world invariant '" + std::string(c->invariant) + "' broken at tick " +
             std::to_string(world.tick) + ", id " + std::to_string(c->id);
    }
  }
  move_mark(world, mark);
  return std::nullopt;
}

void check_invariants(const CellWorld& world, InvariantMark& mark) {
  if (const std::optional<std::string> broken = broken_invariant(world, mark)) {
    std::fprintf(stderr, "%s\n", broken->c_str());
    std::fflush(stderr);
    std::abort();
  }
}

}  // namespace tavimor::world::cell_stage
