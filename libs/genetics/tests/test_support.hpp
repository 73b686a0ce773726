#pragma once
// Helpers shared by the genetics tests: bases from text, small genes and genomes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tavimor/domain/genome.hpp"
#include "tavimor/domain/rng.hpp"

namespace tavimor::genetics::testing {

// "AUG GCU" -> A U G G C U; spaces are ignored.
inline genome::Sequence bases(std::string_view text) {
  genome::Sequence out;
  for (const char c : text) {
    switch (c) {
      case 'A':
        out.push_back(genome::Base::A);
        break;
      case 'C':
        out.push_back(genome::Base::C);
        break;
      case 'G':
        out.push_back(genome::Base::G);
        break;
      case 'U':
        out.push_back(genome::Base::U);
        break;
      default:
        break;
    }
  }
  return out;
}

inline genome::Gene gene(std::string_view coding, std::string_view promoter = "",
                         std::uint64_t id = 1) {
  return genome::Gene{bases(promoter), bases(coding), id};
}

// One set holding one chromosome of the given genes.
inline genome::Genome genome_of(std::vector<genome::Gene> genes) {
  genome::Genome g;
  g.chromosome_sets = {{genome::Chromosome{genome::GeneList(std::move(genes))}}};
  return g;
}

// A gene that mostly translates: a start codon, then 1 to 12 random codons
// (the first picks the class; a stop among them ends the chain), closed by a
// stop three times in four; a promoter of 4 to 13 random bases.
inline genome::Gene random_gene(rng::Pcg32& stream, std::uint64_t id) {
  genome::Gene g;
  g.id = id;
  const auto random_base = [&] { return static_cast<genome::Base>(stream.below(4)); };
  const std::uint32_t promoter_length = 4 + stream.below(10);
  for (std::uint32_t i = 0; i < promoter_length; ++i) g.promoter.push_back(random_base());
  g.coding = bases("AUG");
  const std::uint32_t codons = 1 + stream.below(12);
  for (std::uint32_t i = 0; i < 3 * codons; ++i) g.coding.push_back(random_base());
  if (stream.below(4) != 0) {
    for (const genome::Base b : bases("UAA")) g.coding.push_back(b);
  }
  return g;
}

}  // namespace tavimor::genetics::testing
