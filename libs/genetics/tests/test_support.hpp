#pragma once
// Helpers shared by the genetics tests: bases from text, small genes and genomes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tavimor/domain/genome.hpp"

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
  g.chromosome_sets = {{genome::Chromosome{std::move(genes)}}};
  return g;
}

}  // namespace tavimor::genetics::testing
