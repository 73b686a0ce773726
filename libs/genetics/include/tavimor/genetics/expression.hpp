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

// One protein per gene, in genome order.
std::vector<genome::Protein> express(const genome::Genome& genome);

// The same proteins written into `out` (cleared first), so a caller that
// expresses every cell every tick can keep one buffer.
void express_into(const genome::Genome& genome, std::vector<genome::Protein>& out);

genome::Phenotype develop(std::span<const genome::Protein> proteins);

}  // namespace tavimor::genetics
