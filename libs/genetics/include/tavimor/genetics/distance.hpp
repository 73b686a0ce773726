#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tavimor/domain/genome.hpp"

namespace tavimor::genetics {

// The genes of one genome ordered by id, one per id: the later of two genes
// sharing an id is the one kept. Made once for a genome that is measured
// against many (every newborn is measured against every species'
// representative). It points into the genome's genes, which never change
// (see GeneList): it holds while a genome carrying them lives.
class GeneIndex {
 public:
  struct Entry {
    std::uint64_t id;
    std::size_t order;  // position in genome order
    const genome::Sequence* coding;
  };

  explicit GeneIndex(const genome::Genome& genome);
  [[nodiscard]] std::span<const Entry> entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// Q value 0..1000: gene content difference weighs twice the coding-sequence
// difference of the genes both genomes share (matched by id).
std::int32_t genetic_distance(const genome::Genome& a, const genome::Genome& b);

// The same from the genomes' indexes.
std::int32_t genetic_distance(const GeneIndex& a, const GeneIndex& b);

}  // namespace tavimor::genetics
