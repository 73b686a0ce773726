#include "tavimor/domain/genome.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace tavimor::genome;

TEST(TargetTag, ParameterlessKindsCompareByKindOnly) {
  EXPECT_EQ((TargetTag{TargetKind::Coloration, 0}), (TargetTag{TargetKind::Coloration, 9}));
  EXPECT_EQ((TargetTag{TargetKind::Armor, 1}), (TargetTag{TargetKind::Armor, 2}));
  EXPECT_FALSE((TargetTag{TargetKind::Metabolism, 0}) == (TargetTag{TargetKind::Metabolism, 1}));
  EXPECT_FALSE((TargetTag{TargetKind::Body, 0}) == (TargetTag{TargetKind::Sensing, 0}));
  EXPECT_FALSE((TargetTag{TargetKind::ToxinDefense, 0}) == (TargetTag{TargetKind::Armor, 0}));
}

// The id is the only thing that varies; the single base is filler.
Gene gene(std::uint64_t id) { return Gene{{}, {Base::A}, id}; }

// A gene's id is 6s + 3c + g, so set 1, chromosome 0, gene 2 has id 8 and any other nesting order
// would break the sequence.
TEST(GenomeGenes, WalksSetsThenChromosomesThenGenes) {
  Genome genome;
  std::uint64_t next = 0;
  for (int s = 0; s < 2; ++s) {
    std::vector<Chromosome> set;
    for (int c = 0; c < 2; ++c) {
      Chromosome chromosome;
      for (int g = 0; g < 3; ++g) chromosome.genes.push_back(gene(next++));
      set.push_back(chromosome);
    }
    genome.chromosome_sets.push_back(set);
  }
  std::vector<std::uint64_t> ids;
  for (const Gene& g : genome_genes(genome)) ids.push_back(g.id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(gene_count(genome), 12u);
}

TEST(GenomeGenes, SkipsEmptySetsAndChromosomes) {
  Genome genome;
  genome.chromosome_sets = {
      {}, {Chromosome{}, Chromosome{{gene(4)}}}, {Chromosome{}}, {Chromosome{{gene(5), gene(6)}}}};
  std::vector<std::uint64_t> ids;
  for (const Gene& g : genome_genes(genome)) ids.push_back(g.id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{4, 5, 6}));
  EXPECT_EQ(gene_count(genome), 3u);
  // Gene k is found where the walk reaches it.
  for (std::size_t k = 0; k < ids.size(); ++k) EXPECT_EQ(genome_genes(genome).at(k)->id, ids[k]);
  EXPECT_EQ(genome_genes(genome).at(3), genome_genes(genome).end());
  Genome empty;
  EXPECT_EQ(genome_genes(empty).begin(), genome_genes(empty).end());
}

TEST(Genome, CopiesAreIndependentValues) {
  Genome original;
  original.chromosome_sets = {{Chromosome{{Gene{{Base::C}, {Base::A, Base::U, Base::G}, 1}}}}};
  Genome copy = original;
  EXPECT_EQ(copy, original);
  copy.chromosome_sets[0][0].genes.put(0,
                                       share_gene(Gene{{Base::C}, {Base::G, Base::U, Base::G}, 1}));
  EXPECT_EQ(original.chromosome_sets[0][0].genes[0].coding[0], Base::A);
  EXPECT_NE(copy, original);
}

// Genes are shared, so lists compare by the genes' values, not by which gene
// object each holds.
TEST(GeneList, EqualGenesMadeApartCompareEqual) {
  const GeneList shared{gene(1), gene(2)};
  const GeneList apart{gene(1), gene(2)};
  GeneList sharing;
  sharing.push_back(shared.shared(0));
  sharing.push_back(shared.shared(1));
  EXPECT_EQ(shared, apart);
  EXPECT_EQ(shared, sharing);
  EXPECT_EQ(sharing.shared(0), shared.shared(0));
  EXPECT_NE(shared, (GeneList{gene(1)}));
  EXPECT_NE(shared, (GeneList{gene(1), gene(3)}));
}

// Stands in for translation, counting its calls.
std::size_t reads = 0;
GeneReading counted_read(const Gene& g) {
  ++reads;
  GeneReading reading;
  reading.motif = static_cast<std::uint16_t>(g.id);
  return reading;
}

// A gene is read once however many genomes hold it, and genomes compare by
// their genes whether or not those have been read.
TEST(SharedGene, OneReadingServesEveryGenomeHoldingTheGene) {
  Genome first;
  first.chromosome_sets = {{Chromosome{{gene(1), gene(2)}}}};
  Genome second = first;
  std::vector<const GeneReading*> kept;
  reads = 0;
  for (const Genome* g : {&first, &second}) {
    for (const SharedGene& gene : genome_genes(*g)) {
      const GeneReading& reading = gene.reading(counted_read);
      EXPECT_EQ(reading.motif, gene.id);
      kept.push_back(&reading);
    }
  }
  EXPECT_EQ(reads, 2u);
  EXPECT_EQ(kept, (std::vector<const GeneReading*>{kept[0], kept[1], kept[0], kept[1]}));
  Genome unread;
  unread.chromosome_sets = {{Chromosome{{gene(1), gene(2)}}}};
  EXPECT_EQ(unread, first);
  // A gene taken out is a plain gene, without the reading.
  const Gene copy = first.chromosome_sets[0][0].genes[1];
  EXPECT_EQ(copy, gene(2));
  EXPECT_EQ(reads, 2u);
}

}  // namespace
