#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "tavimor/genetics/expression.hpp"
#include "tavimor/world/cell_stage.hpp"
#include "world_builder.hpp"

namespace {

using namespace tavimor;
using namespace tavimor::world::cell_stage;
using namespace tavimor::world::testing;

// Founders 0 and 1; 2 is a child of 0, 4 of 2, 7 of 4 (generation 3).
CellWorld with_lineage() {
  CellWorld w = empty_dish();
  // Fields are parent, own id, species and birth tick. Ids rise but 5 and 6 are absent, so record
  // 7 sits at index 5 and an id cannot serve as an index.
  w.ancestry = {{std::nullopt, 0, 1, 0},
                {std::nullopt, 1, 1, 0},
                {0, 2, 1, 3},
                {1, 3, 2, 3},
                {2, 4, 1, 8},
                {4, 7, 3, 9}};
  return w;
}

TEST(WorldLineage, AncestorsRunFromTheCellBackToItsFounderDeadOrAlive) {
  const CellWorld w = with_lineage();
  // The walk follows parents 7, 4, 2, 0 and stops at the record without one. No cell lives in this
  // dish.
  const std::vector<AncestryRecord> line = w.ancestors_of(7);
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(line[0], (AncestryRecord{4, 7, 3, 9}));
  EXPECT_EQ(line[1], (AncestryRecord{2, 4, 1, 8}));
  EXPECT_EQ(line[2], (AncestryRecord{0, 2, 1, 3}));
  EXPECT_EQ(line[3], (AncestryRecord{std::nullopt, 0, 1, 0}));
  EXPECT_EQ(w.ancestors_of(1), (std::vector<AncestryRecord>{{std::nullopt, 1, 1, 0}}));
  // 5 falls in a gap between recorded ids and 99 lies past the end; both give an empty line, not a
  // neighbour's.
  EXPECT_TRUE(w.ancestors_of(5).empty());
  EXPECT_TRUE(w.ancestors_of(99).empty());
}

TEST(WorldLineage, GeneSummariesExpressTheCurrentGenomeOfALivingCell) {
  CellWorld w = empty_dish();
  CellSpec spec;
  spec.genome = genome_of({sugar_enzyme(11), gene("AUG GAA UAA", "ACG", 12)});
  const EntityId id = add_cell(w, spec);
  spec.genome = genome_of({});
  const EntityId empty = add_cell(w, spec);

  const std::optional<std::vector<GeneSummary>> summaries = w.gene_summaries(id);
  ASSERT_TRUE(summaries.has_value());
  ASSERT_EQ(summaries->size(), 2u);
  const std::vector<genome::Protein> proteins = genetics::express(stored_genome(w, id));
  for (std::size_t i = 0; i < 2; ++i) {
    const genome::Protein& p = proteins[i];
    EXPECT_EQ((*summaries)[i], (GeneSummary{p.targets, 11 + i, p.size, p.stability, p.expression,
                                            p.truncated, p.protein_class, p.sign}));
  }
  EXPECT_EQ((*summaries)[1].protein_class, genome::ProteinClass::Regulator);
  EXPECT_EQ(w.gene_summaries(empty),
            std::optional<std::vector<GeneSummary>>(std::vector<GeneSummary>{}));
  EXPECT_EQ(w.gene_summaries(99), std::nullopt);
}

TEST(WorldLineage, MaxGenerationIsTheDeepestLivingGeneration) {
  CellWorld w = empty_dish();
  EXPECT_EQ(w.max_generation(), 0u);
  CellSpec spec;
  add_cell(w, spec);
  EXPECT_EQ(w.max_generation(), 0u);
  spec.generation = 7;
  const EntityId deep = add_cell(w, spec);
  spec.generation = 3;
  add_cell(w, spec);
  EXPECT_EQ(w.max_generation(), 7u);
  hot_row(w, deep).energy = 0;
  w.step();
  EXPECT_EQ(w.max_generation(), 3u);
}

}  // namespace
