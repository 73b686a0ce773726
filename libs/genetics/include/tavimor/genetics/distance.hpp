#pragma once

#include <cstdint>

#include "tavimor/domain/genome.hpp"

namespace tavimor::genetics {

// Q value 0..1000: gene content difference weighs twice the coding-sequence
// difference of the genes both genomes share (matched by id).
std::int32_t genetic_distance(const genome::Genome& a, const genome::Genome& b);

}  // namespace tavimor::genetics
