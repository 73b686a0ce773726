#include "tavimor/genetics/distance.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tavimor/genetics/mutation.hpp"
#include "test_support.hpp"

namespace {

using namespace tavimor::genome;
using tavimor::genetics::GeneIndex;
using tavimor::genetics::genetic_distance;
using tavimor::genetics::testing::gene;
using tavimor::genetics::testing::genome_of;

TEST(GeneticDistance, EmptyGenomes) {
  EXPECT_EQ(genetic_distance(Genome{}, Genome{}), 0);
  Genome hollow;
  // One set with an empty chromosome and one set with none: no gene on either side leaves the
  // union of ids empty, which must give 0 and not a division by zero.
  hollow.chromosome_sets = {{Chromosome{}}, {}};
  EXPECT_EQ(genetic_distance(hollow, Genome{}), 0);
}

TEST(GeneticDistance, GenomeWithItself) {
  const Genome g = genome_of({gene("AUGGCUAAAUAA", "GC", 1), gene("AUGCGU", "", 2)});
  EXPECT_EQ(genetic_distance(g, g), 0);
}

TEST(GeneticDistance, OneBaseOfThreeDiffers) {
  const Genome a = genome_of({gene("AUG", "", 1)});
  const Genome b = genome_of({gene("AUC", "", 1)});
  EXPECT_EQ(genetic_distance(a, b), 111);  // difference 333; 333 / 3 rounded
  EXPECT_EQ(genetic_distance(b, a), 111);
}

// The bases are equal, but pairing goes by id: u = 1000 and m = 0, so 2000 / 3 rounds to 667.
TEST(GeneticDistance, DifferentIdsShareNothing) {
  const Genome a = genome_of({gene("AUGGCU", "", 1)});
  const Genome b = genome_of({gene("AUGGCU", "", 2)});
  EXPECT_EQ(genetic_distance(a, b), 667);
}

// One of two ids is unshared: u = 500, m = 0, and 1000 / 3 gives 333.
TEST(GeneticDistance, OneGeneMissing) {
  const Genome a = genome_of({gene("AUGGCU", "", 1), gene("AUG", "", 2)});
  const Genome b = genome_of({gene("AUGGCU", "", 1)});
  EXPECT_EQ(genetic_distance(a, b), 333);
  EXPECT_EQ(genetic_distance(b, a), 333);
}

// Bases past the end of the shorter sequence count as differing: 3 of 6 here, and 500 / 3 rounds
// to 167.
TEST(GeneticDistance, UnmatchedTailCounts) {
  const Genome a = genome_of({gene("AUGGCU", "", 1)});
  const Genome b = genome_of({gene("AUG", "", 1)});
  EXPECT_EQ(genetic_distance(a, b), 167);  // difference 500
}

TEST(GeneticDistance, EmptyCodingSequencesDoNotDiffer) {
  const Genome a = genome_of({gene("", "AC", 1)});
  const Genome b = genome_of({gene("", "GU", 1)});
  EXPECT_EQ(genetic_distance(a, b), 0);
}

TEST(GeneticDistance, PromotersDoNotCount) {
  const Genome a = genome_of({gene("AUGGCU", "AAAA", 1)});
  const Genome b = genome_of({gene("AUGGCU", "CCCCCC", 1)});
  EXPECT_EQ(genetic_distance(a, b), 0);
}

TEST(GeneticDistance, LaterDuplicateIdWins) {
  // a holds id 1 twice: the later copy (identical to b's) is the one compared.
  Genome a;
  a.chromosome_sets = {{Chromosome{{gene("UUUUUU", "", 1)}}},
                       {Chromosome{{gene("AUGGCU", "", 1)}}}};
  const Genome b = genome_of({gene("AUGGCU", "", 1)});
  EXPECT_EQ(genetic_distance(a, b), 0);
  Genome reversed;
  reversed.chromosome_sets = {{Chromosome{{gene("AUGGCU", "", 1)}}},
                              {Chromosome{{gene("UUUUUU", "", 1)}}}};
  // Later copy U U U U U U against A U G G C U: positions 0, 2, 3, 4 differ,
  // 667; mul_q(500, 667) = 334 (half to even), 334 / 1.5 = 222.7 -> 223.
  EXPECT_EQ(genetic_distance(reversed, b), 223);
  EXPECT_EQ(genetic_distance(GeneIndex(reversed), GeneIndex(b)), 223);
}

TEST(GeneticDistance, MixedContentAndSequence) {
  // Ids 1..4 in a, 2..5 in b: |U| = 5, 2 unshared -> u = 400. Shared 2, 3, 4
  // with differences 0, 500, 1000 -> m = 500. (2 * 400 + 500) / 3 = 433.
  const Genome a =
      genome_of({gene("A", "", 1), gene("AC", "", 2), gene("AC", "", 3), gene("AA", "", 4)});
  const Genome b =
      genome_of({gene("AC", "", 2), gene("AG", "", 3), gene("UU", "", 4), gene("A", "", 5)});
  EXPECT_EQ(genetic_distance(a, b), 433);
  EXPECT_EQ(genetic_distance(b, a), 433);
}

TEST(GeneticDistance, ManyGenesBeyondTheInlineIndex) {
  std::vector<Gene> ga, gb;
  for (std::uint64_t id = 0; id < 200; ++id) {
    ga.push_back(gene("AUGGCU", "", 1000 - id));  // descending ids: the index sorts
    if (id % 2 == 0) gb.push_back(gene("AUGGCU", "", 1000 - id));
  }
  // 100 of 200 unshared: u = 500, m = 0 -> 333.
  EXPECT_EQ(genetic_distance(genome_of(ga), genome_of(gb)), 333);
  EXPECT_EQ(genetic_distance(genome_of(ga), genome_of(ga)), 0);
}

TEST(GeneticDistance, SymmetricOverMutatedGenomes) {
  std::vector<Gene> genes;
  for (std::uint64_t id = 0; id < 20; ++id) {
    genes.push_back(gene("AUGGCUAAAUAAGGCUAAAUAAGGCUAAAUAAGGCUAAAUAAGGCUAAAUAAGGCUAAUAA",
                         "ACGUACGUACGU", id * 7919));
  }
  const Genome parent = genome_of(genes);
  // An index kept from a copy of the parent that is gone: it points into the
  // genes, which the parent still carries.
  const GeneIndex kept = GeneIndex(Genome(parent));
  Genome previous = parent;
  for (std::uint64_t k2 = 0; k2 < 200; ++k2) {
    const Genome child = tavimor::genetics::mutate(previous, {1, 2, k2, 0, 165}).genome;
    const std::int32_t d = genetic_distance(parent, child);
    EXPECT_EQ(d, genetic_distance(child, parent));
    EXPECT_EQ(d, genetic_distance(kept, GeneIndex(child)));
    EXPECT_GE(d, 0);
    EXPECT_LE(d, 1000);
    previous = child;
  }
  EXPECT_GT(genetic_distance(parent, previous), 0);
}

}  // namespace
