#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tavimor/world/cell_stage.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor;
using namespace tavimor::world::cell_stage;

CellHot with_energy(std::int64_t energy) {
  CellHot hot;
  hot.energy = energy;
  return hot;
}

CellCold generation(std::uint32_t generation) {
  CellCold cold;
  cold.generation = generation;
  return cold;
}

std::vector<std::int64_t> energies(const CellTable& cells) {
  std::vector<std::int64_t> out;
  for (const CellHot& cell : cells.hot()) out.push_back(cell.energy);
  return out;
}

// Rows stay in id order whatever the insertion order, every column moves with
// its row, and erasing passes over ids without a row.
TEST(CellTable, RowsFollowIdsThroughInsertionsAndErasures) {
  CellTable cells;
  for (const EntityId id : {5u, 2u, 9u, 7u, 3u}) {
    cells.insert(id, with_energy(static_cast<std::int64_t>(id) * 10),
                 generation(static_cast<std::uint32_t>(id)),
                 world::testing::genome_of({world::testing::sugar_enzyme(id)}));
  }
  EXPECT_EQ(std::vector<EntityId>(cells.ids().begin(), cells.ids().end()),
            (std::vector<EntityId>{2, 3, 5, 7, 9}));
  EXPECT_EQ(cells.row_of(7), 3u);
  EXPECT_EQ(cells.row_of(4), std::nullopt);
  const std::array<EntityId, 4> gone = {2, 4, 7, 10};
  cells.erase(gone);
  EXPECT_EQ(std::vector<EntityId>(cells.ids().begin(), cells.ids().end()),
            (std::vector<EntityId>{3, 5, 9}));
  EXPECT_EQ(energies(cells), (std::vector<std::int64_t>{30, 50, 90}));
  for (std::size_t row = 0; row < cells.size(); ++row) {
    EXPECT_EQ(cells.cold()[row].generation, cells.id(row));
    EXPECT_EQ(cells.genome(row),
              world::testing::genome_of({world::testing::sugar_enzyme(cells.id(row))}));
  }
  EXPECT_EQ(cells.hot_of(7), nullptr);
  EXPECT_EQ(cells.genome_of(5), &cells.genome(1));
}

// Every change to a genome, and every new row, takes a revision never given
// before; reads and other rows' changes leave it.
TEST(CellTable, AChangedGenomeTakesAFreshRevision) {
  CellTable cells;
  cells.insert(4, {}, {}, {});
  cells.insert(9, {}, {}, {});
  const std::uint64_t first = cells.genome_revision(0);
  EXPECT_NE(first, 0u);
  (void)cells.genome(0);
  (void)cells.changed_genome(1);
  EXPECT_EQ(cells.genome_revision(0), first);
  (void)cells.changed_genome(0);
  const std::uint64_t second = cells.genome_revision(0);
  EXPECT_GT(second, first);
  const std::array<EntityId, 1> gone = {4};
  cells.erase(gone);
  cells.insert(4, {}, {}, {});
  EXPECT_GT(cells.genome_revision(0), second);
  EXPECT_GT(cells.genome_revision(0), cells.genome_revision(1));
}

// Revisions and kept expressions are derived: tables of the same cells are equal.
TEST(CellTable, EqualityComparesTheCellsOnly) {
  CellTable a;
  CellTable b;
  a.insert(1, with_energy(5), {}, {});
  (void)a.changed_genome(0);
  a.expression(0).emplace();
  b.insert(1, with_energy(5), {}, {});
  EXPECT_EQ(a, b);
  b.hot()[0].energy = 6;
  EXPECT_NE(a, b);
}

}  // namespace
