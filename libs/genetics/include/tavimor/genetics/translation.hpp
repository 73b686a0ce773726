#pragma once
// Translation of one gene's coding sequence into a protein.

#include <cstdint>

#include "tavimor/domain/genome.hpp"

namespace tavimor::genetics {

struct AminoProperties {
  std::int32_t size_rank;
  std::int32_t hydropathy;
  std::int32_t charge;
};

// The property row of an amino acid. Stop has none: asking for it stops the
// program, since no chain ever contains Stop.
AminoProperties amino_properties(genome::AminoAcid amino);

// The standard genetic code.
genome::AminoAcid translate_codon(genome::Base b1, genome::Base b2, genome::Base b3);

// Reads only the gene's coding sequence and id.
genome::Protein translate(const genome::Gene& gene);

}  // namespace tavimor::genetics
