// The cell table's rows, kept in ascending id order in every column.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage {

namespace {

// The first row whose id is not below `id`, found without branches on the
// comparisons: the branchy search mispredicts on every step.
std::size_t first_row_from(std::span<const EntityId> ids, EntityId id) {
  if (ids.empty()) return 0;
  std::size_t low = 0;
  std::size_t n = ids.size();
  while (n > 1) {
    const std::size_t half = n / 2;
    low = ids[low + half] < id ? low + half : low;
    n -= half;
  }
  return low + (ids[low] < id ? 1 : 0);
}

// Removes the elements at ascending `rows`, moving each run of kept ones once.
template <typename T>
void erase_rows(std::vector<T>& column, std::span<const std::size_t> rows) {
  if (rows.empty()) return;
  auto write = column.begin() + static_cast<std::ptrdiff_t>(rows.front());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto from = column.begin() + static_cast<std::ptrdiff_t>(rows[i] + 1);
    const auto to = i + 1 < rows.size() ? column.begin() + static_cast<std::ptrdiff_t>(rows[i + 1])
                                        : column.end();
    write = std::move(from, to, write);
  }
  column.erase(write, column.end());
}

}  // namespace

std::optional<std::size_t> CellTable::row_of(EntityId id) const {
  const std::size_t row = first_row_from(ids_, id);
  if (row < ids_.size() && ids_[row] == id) return row;
  return std::nullopt;
}

std::size_t CellTable::insert(EntityId id, CellHot hot, CellCold cold, genome::Genome genome) {
  const std::size_t row = first_row_from(ids_, id);
  const auto at = [row](auto& column) { return column.begin() + static_cast<std::ptrdiff_t>(row); };
  if (row < ids_.size() && ids_[row] == id) {
    hot_[row] = hot;
    cold_[row] = cold;
    genomes_[row] = std::move(genome);
    revisions_[row] = ++last_revision_;
    expressions_[row].reset();
    return row;
  }
  ids_.insert(at(ids_), id);
  hot_.insert(at(hot_), hot);
  cold_.insert(at(cold_), cold);
  genomes_.insert(at(genomes_), std::move(genome));
  revisions_.insert(at(revisions_), ++last_revision_);
  expressions_.emplace(at(expressions_));
  return row;
}

void CellTable::erase(std::span<const EntityId> ids) {
  std::vector<std::size_t> rows;
  rows.reserve(ids.size());
  std::size_t from = 0;
  for (const EntityId id : ids) {
    from += first_row_from(std::span(ids_).subspan(from), id);
    if (from == ids_.size()) break;
    if (ids_[from] == id) rows.push_back(from);
  }
  erase_rows(ids_, rows);
  erase_rows(hot_, rows);
  erase_rows(cold_, rows);
  erase_rows(genomes_, rows);
  erase_rows(revisions_, rows);
  erase_rows(expressions_, rows);
}

genome::Genome& CellTable::changed_genome(std::size_t row) {
  revisions_[row] = ++last_revision_;
  return genomes_[row];
}

}  // namespace tavimor::world::cell_stage
