#pragma once
// Expression of a whole genome into regulated proteins, and development of
// those proteins into a phenotype.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tavimor/domain/genome.hpp"

namespace tavimor::genetics {

// 0..15 from the promoter's digest; 0 for an empty promoter.
std::uint16_t binding_site(const genome::Sequence& promoter);

// Q: the promoter's C/G share; 500 for an empty promoter.
std::int32_t base_expression(const genome::Sequence& promoter);

// A gene read on its own, by translation and its promoter.
genome::GeneReading read_gene(const genome::Gene& gene);

// The reading of a gene as genomes hold it: read the first time any genome
// asks, and kept with the gene for every genome that holds it.
inline const genome::GeneReading& reading_of(const genome::SharedGene& gene) {
  return gene.reading(read_gene);
}

// The regulators' summed effects by motif: regulation adds the sum of a
// gene's binding site to its base expression. Sums are exact, so a reading
// can be taken out as it was put in.
struct Regulation {
  static constexpr std::size_t MOTIF_COUNT = 16;
  std::array<std::int64_t, MOTIF_COUNT> by_motif{};

  // `times` -1 takes out a reading added before.
  void add(const genome::GeneReading& reading, std::int64_t times = 1);
  friend bool operator==(const Regulation&, const Regulation&) = default;
};

Regulation regulation_of(const genome::Genome& genome);

std::int32_t regulated_expression(const genome::GeneReading& reading, const Regulation& regulation);

// The protein of a gene under a regulation, from its kept reading.
inline genome::Protein regulated_protein(const genome::SharedGene& gene,
                                         const Regulation& regulation) {
  const genome::GeneReading& reading = reading_of(gene);
  return reading.protein(gene.id, regulated_expression(reading, regulation));
}

// One protein per gene, in genome order.
std::vector<genome::Protein> express(const genome::Genome& genome);

// The same proteins written into `out` (cleared first), so a caller that
// expresses every cell every tick can keep one buffer.
void express_into(const genome::Genome& genome, std::vector<genome::Protein>& out);

genome::Phenotype develop(std::span<const genome::Protein> proteins);

// The pattern value of develop folded on by one protein.
std::uint32_t fold_pattern(std::uint32_t pattern, const genome::Protein& p);

// The pattern value of the proteins of a genome (regulation does not change
// it).
std::uint32_t pattern_of(const genome::Genome& genome);

// The targets of a reading that the pattern value folds: none for a
// truncated protein. A byte, as the world keeps one per gene.
constexpr std::uint8_t folded_targets(const genome::GeneReading& reading) {
  return reading.truncated ? 0 : reading.target_count;
}

// The pattern value of `genome`, whose gene k took the place of the gene
// `outgoing`, from the pattern value `pattern` it had before and the
// folded targets of each of its genes (`targets_by_gene`, in genome order),
// without folding every gene again: no other gene is read, unless the number
// of targets changed, and then only those before k.
std::uint32_t pattern_after_replace(const genome::Genome& genome, std::size_t k,
                                    const genome::SharedGene& outgoing, std::uint32_t pattern,
                                    std::span<const std::uint8_t> targets_by_gene);

// Development kept as plain sums, for proteins from readings: their doses lie
// in 0..Q_ONE, so each accumulator that develop clamps at every step is its
// sum clamped once, and a protein can be taken out as it was put in.
struct DevelopmentSums {
  static constexpr std::size_t ACCUMULATOR_COUNT = 8;
  std::array<std::int64_t, ACCUMULATOR_COUNT> doses{};
  std::array<std::int64_t, 3> movement{};
  std::array<std::int64_t, 2> parts{};  // limbs, organelles

  // `times` -1 takes out a protein added before.
  void add(const genome::Protein& p, std::int64_t times = 1);
  // What develop gives for the proteins added, with their pattern value.
  [[nodiscard]] genome::Phenotype phenotype(std::uint32_t pattern) const;
  friend bool operator==(const DevelopmentSums&, const DevelopmentSums&) = default;
};

}  // namespace tavimor::genetics
