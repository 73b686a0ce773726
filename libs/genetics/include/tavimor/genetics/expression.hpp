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
// expression and, once regulation has needed it, its binding site. A gene's
// reading depends on nothing else, so it can be kept while the gene is unchanged.
// Kept for every gene of every cell, so it holds the protein packed: size,
// stability and expression are Q values in 0..Q_ONE.
struct GeneReading {
  static constexpr std::uint16_t UNREAD_SITE = 0xFFFF;
  std::uint64_t gene_id = 0;
  std::uint32_t coding_length = 0;
  std::uint16_t size = 0;
  std::uint16_t stability = 0;
  std::uint16_t base_expression = 0;
  std::uint16_t motif = 0;
  std::uint16_t binding_site = UNREAD_SITE;
  std::uint8_t target_count = 0;
  std::array<genome::TargetTag, genome::TargetList::CAPACITY> targets{};
  bool truncated = true;
  genome::ProteinClass protein_class = genome::ProteinClass::Structural;
  std::int8_t sign = 0;

  // The protein at the given expression.
  [[nodiscard]] genome::Protein protein(std::int32_t expression) const;
};

GeneReading read_gene(const genome::Gene& gene);

// The regulators' summed effects on each binding site: regulation adds the
// sum of a gene's site to its base expression.
struct Regulation {
  static constexpr std::size_t MOTIF_COUNT = 16;
  std::array<std::int64_t, MOTIF_COUNT> by_motif{};
  bool any_effect = false;  // some sum is not 0
};

Regulation regulation_of(std::span<const GeneReading> readings);

// Reads the binding sites regulation needs and does not have yet; readings
// are one per gene of `genome` in genome order (fewer: the first genes').
void read_binding_sites(const genome::Genome& genome, std::span<GeneReading> readings);

// A gene's regulated expression; its binding site must be read if the
// regulation has any effect.
std::int32_t regulated_expression(const GeneReading& reading, const Regulation& regulation);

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

// Development protein by protein, in genome order, for a caller that makes
// the proteins one at a time and need not hold them.
class Development {
 public:
  void add(const genome::Protein& p);
  [[nodiscard]] genome::Phenotype phenotype() const;

 private:
  genome::Phenotype phenotype_;  // every accumulator starts at 0
  std::int32_t metabolism_ = 0;
  std::array<std::int32_t, 3> movement_{};
  std::uint32_t pattern_ = 0;
};

genome::Phenotype develop(std::span<const genome::Protein> proteins);

}  // namespace tavimor::genetics
