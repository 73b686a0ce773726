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

// What a gene gives on its own, before regulation: its protein at base
// expression and its binding site (0 for a truncated protein, which no
// regulator reaches). A gene's reading depends on nothing else, so it can be
// kept while the gene is unchanged. Kept for every gene of every cell, so it
// holds the protein packed: size, stability and expression are Q values in
// 0..Q_ONE.
struct GeneReading {
  std::uint64_t gene_id = 0;
  std::uint32_t coding_length = 0;
  std::uint16_t size = 0;
  std::uint16_t stability = 0;
  std::uint16_t base_expression = 0;
  std::uint16_t motif = 0;
  std::uint16_t binding_site = 0;
  std::uint8_t target_count = 0;
  std::array<genome::TargetTag, genome::TargetList::CAPACITY> targets{};
  bool truncated = true;
  genome::ProteinClass protein_class = genome::ProteinClass::Structural;
  std::int8_t sign = 0;

  // The protein at the given expression.
  [[nodiscard]] genome::Protein protein(std::int32_t expression) const;
  friend bool operator==(const GeneReading&, const GeneReading&) = default;
};

GeneReading read_gene(const genome::Gene& gene);

// The regulators' summed effects by motif: regulation adds the sum of a
// gene's binding site to its base expression. Sums are exact, so a reading
// can be taken out as it was put in.
struct Regulation {
  static constexpr std::size_t MOTIF_COUNT = 16;
  std::array<std::int64_t, MOTIF_COUNT> by_motif{};

  // `times` -1 takes out a reading added before.
  void add(const GeneReading& reading, std::int64_t times = 1);
  friend bool operator==(const Regulation&, const Regulation&) = default;
};

Regulation regulation_of(std::span<const GeneReading> readings);

std::int32_t regulated_expression(const GeneReading& reading, const Regulation& regulation);

// The regulated proteins of a genome from the readings of its genes (one per
// gene, in genome order), written into `out` (cleared first).
void regulate_into(std::span<const GeneReading> readings, std::vector<genome::Protein>& out);

// One protein per gene, in genome order.
std::vector<genome::Protein> express(const genome::Genome& genome);

// The same proteins written into `out` (cleared first), so a caller that
// expresses every cell every tick can keep one buffer.
void express_into(const genome::Genome& genome, std::vector<genome::Protein>& out);

genome::Phenotype develop(std::span<const genome::Protein> proteins);

// The pattern value of develop folded on by one protein.
std::uint32_t fold_pattern(std::uint32_t pattern, const genome::Protein& p);

// The pattern value of the proteins of these readings (regulation does not
// change it).
std::uint32_t pattern_of(std::span<const GeneReading> readings);

// The pattern value of `readings` with `incoming` in place of reading k, from
// their pattern value `pattern`, without folding all of them again.
std::uint32_t pattern_after_replace(std::span<const GeneReading> readings, std::size_t k,
                                    const GeneReading& incoming, std::uint32_t pattern);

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
