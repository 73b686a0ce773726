#pragma once
// Expression of a whole genome into regulated proteins, and development of
// those proteins into a phenotype.

#include <cstdint>
#include <span>
#include <vector>

#include "tavimor/domain/genome.hpp"

namespace tavimor::genetics {

// 0..15 from the promoter's digest; 0 for an empty promoter.
std::uint16_t binding_site(const genome::Sequence& promoter);

// Q: the promoter's C/G share; 500 for an empty promoter.
std::int32_t base_expression(const genome::Sequence& promoter);

// What a gene gives on its own, before regulation: its protein at base
// expression and, once regulation has needed it, its binding site. A gene's
// reading depends on nothing else, so it can be kept while the gene is unchanged.
struct GeneReading {
  static constexpr std::uint16_t UNREAD_SITE = 0xFFFF;
  genome::Protein protein;
  std::uint16_t binding_site = UNREAD_SITE;
};

GeneReading read_gene(const genome::Gene& gene);

// The regulated proteins of a genome from the readings of its genes (one per
// gene, in genome order), written into `out` (cleared first). Binding sites
// are read only where regulation needs them, and kept in the readings.
void regulate_into(const genome::Genome& genome, std::span<GeneReading> readings,
                   std::vector<genome::Protein>& out);

// One protein per gene, in genome order.
std::vector<genome::Protein> express(const genome::Genome& genome);

// The same proteins written into `out` (cleared first), so a caller that
// expresses every cell every tick can keep one buffer.
void express_into(const genome::Genome& genome, std::vector<genome::Protein>& out);

genome::Phenotype develop(std::span<const genome::Protein> proteins);

}  // namespace tavimor::genetics
