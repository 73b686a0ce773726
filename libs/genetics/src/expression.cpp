#include "tavimor/genetics/expression.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <numeric>

#include "bytes.hpp"
#include "tavimor/domain/hash.hpp"
#include "tavimor/domain/q.hpp"
#include "tavimor/genetics/translation.hpp"

namespace tavimor::genetics {
namespace {

using genome::GeneReading;
using genome::Protein;
using genome::TargetKind;

constexpr std::size_t MOTIF_COUNT = Regulation::MOTIF_COUNT;

// The comparison is made in 64 bits before narrowing, so a large sum cannot wrap into the valid
// range.
std::int32_t clamp_q64(std::int64_t x) {
  return static_cast<std::int32_t>(x <= 0 ? 0 : (x >= q::Q_ONE ? q::Q_ONE : x));
}

// Accumulators add in 64 bits, so even out-of-range doses of hand-made
// proteins clamp instead of overflowing.
std::int32_t add_clamped(std::int32_t accumulator, std::int32_t dose) {
  return clamp_q64(static_cast<std::int64_t>(accumulator) + dose);
}

std::int32_t saturating_add_i32(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(sum < lo ? lo : (sum > hi ? hi : sum));
}

// Stops at 65535 instead of wrapping to 0, which the cap in DevelopmentSums::phenotype reproduces.
void count_up(std::uint16_t& count) {
  if (count < std::numeric_limits<std::uint16_t>::max()) ++count;
}

// The phenotype's accumulators, in DevelopmentSums::doses.
enum Accumulator : std::uint8_t {
  // The values index the dose arrays. NO_ACCUMULATOR has to stay last, because its value doubles
  // as the number of accumulators.
  METABOLISM,
  VISION,
  SMELL,
  HEARING,
  TEMPERATURE,
  BODY,
  SPEED,
  PIGMENT,
  NO_ACCUMULATOR,
};
static_assert(NO_ACCUMULATOR == DevelopmentSums::ACCUMULATOR_COUNT);

// Both markers lie one past the last valid index of their arrays, so they must be tested for
// before indexing.
constexpr std::uint8_t NO_PART = 2;
constexpr std::uint8_t NO_MOVEMENT = 3;

// Where one target takes a protein's dose: an accumulator, a body part to
// count (0 limbs, 1 organelles) and a locomotion mode's sum, each or none.
struct TargetUse {
  std::uint8_t accumulator = NO_ACCUMULATOR;
  std::uint8_t part = NO_PART;
  std::uint8_t movement = NO_MOVEMENT;
};

// A sensing parameter of 4 or more gives nothing, while a movement parameter of 3 or more still
// adds to speed but favours no mode. Targets mapped to nothing here still count in the pattern
// fold, which goes by the number of targets.
TargetUse target_use(const genome::TargetTag& t) {
  constexpr std::array<std::uint8_t, 4> SENSES = {VISION, SMELL, HEARING, TEMPERATURE};
  switch (t.kind) {
    case TargetKind::Metabolism:
      return {METABOLISM};
    case TargetKind::Sensing:
      if (t.parameter < SENSES.size()) return {SENSES[t.parameter]};
      break;
    case TargetKind::Body:
      return {BODY, static_cast<std::uint8_t>(t.parameter == 0 ? 0 : 1)};
    case TargetKind::Movement:
      return {SPEED, NO_PART, t.parameter < NO_MOVEMENT ? t.parameter : NO_MOVEMENT};
    case TargetKind::Coloration:
      return {PIGMENT};
    case TargetKind::ToxinDefense:
    case TargetKind::Armor:
      break;
  }
  return {};
}

// With size 800, stability 500 and expression 500 the dose is 400 after the first product and 200
// after the second.
std::int32_t dose_of(const Protein& p) {
  return q::mul_q(q::mul_q(p.size, p.stability), p.expression);
}

// The phenotype from the finished accumulators.
genome::Phenotype finish(const std::array<std::int32_t, DevelopmentSums::ACCUMULATOR_COUNT>& doses,
                         const std::array<std::int32_t, 3>& movement,
                         const std::array<std::uint16_t, 2>& parts, std::uint32_t pattern) {
  genome::Phenotype ph;
  ph.vision = doses[VISION];
  ph.smell = doses[SMELL];
  ph.hearing = doses[HEARING];
  ph.temperature_sense = doses[TEMPERATURE];
  ph.body = doses[BODY];
  ph.speed = doses[SPEED];
  ph.pigment = doses[PIGMENT];
  ph.limbs = parts[0];
  ph.organelles = parts[1];
  // Mode: ties go to the later mode.
  std::uint8_t pick = movement[0] <= movement[1] ? 1 : 0;
  if (movement[pick] <= movement[2]) pick = 2;
  // Sums of 300, 300, 200 give mode 1. With all three at zero the ties lead to 2, and this test
  // then reports no mode.
  ph.mode = movement[pick] > 0 ? pick : genome::NO_LOCOMOTION_MODE;

  // Metabolism 0 gives 100, 995 gives 1 and 1000 gives 0. The dose must already be clamped, since
  // a larger one would make the difference negative and the unsigned cast would turn it into a
  // huge number.
  ph.metabolic_shortfall = static_cast<std::uint64_t>(100 - doses[METABOLISM] / 10);
  ph.symmetry = 2;
  ph.pattern_seed = static_cast<std::int32_t>(pattern);
  return ph;
}

}  // namespace

// The result is one nibble, so it can index by_motif unchecked. The 0 of an empty promoter is an
// ordinary site: regulators with motif 0 still reach such a gene.
std::uint16_t binding_site(const genome::Sequence& promoter) {
  if (promoter.empty()) return 0;
  return hash::low_nibble_of_byte1(hash::keccak256(detail::base_bytes(promoter)));
}

// Three C or G among 12 bases give 250.
std::int32_t base_expression(const genome::Sequence& promoter) {
  if (promoter.empty()) return 500;
  std::int32_t cg = 0;
  for (const genome::Base b : promoter) cg += (b == genome::Base::C || b == genome::Base::G);
  return q::clamp_q(q::div_q(cg, static_cast<std::int32_t>(promoter.size())));
}

GeneReading read_gene(const genome::Gene& gene) {
  const Protein p = translate(gene);
  GeneReading reading;
  // Translation clamps size and stability to 0..Q_ONE, as base_expression
  // does the expression.
  static_assert(q::Q_ONE <= std::numeric_limits<std::uint16_t>::max());
  reading.size = static_cast<std::uint16_t>(p.size);
  reading.stability = static_cast<std::uint16_t>(p.stability);
  reading.base_expression = static_cast<std::uint16_t>(base_expression(gene.promoter));
  reading.motif = p.motif;
  if (!p.truncated) reading.binding_site = binding_site(gene.promoter);
  reading.target_count = static_cast<std::uint8_t>(p.targets.size());
  for (std::size_t t = 0; t < p.targets.size(); ++t) reading.targets[t] = p.targets[t];
  reading.truncated = p.truncated;
  reading.protein_class = p.protein_class;
  reading.sign = p.sign;
  return reading;
}

void Regulation::add(const GeneReading& reading, std::int64_t times) {
  if (reading.protein_class != genome::ProteinClass::Regulator || reading.truncated) return;
  // A motif outside 0..15 matches no binding site.
  if (reading.motif >= MOTIF_COUNT) return;
  // The effect uses base expression, not regulated expression, so regulators do not alter each
  // other's strength and order does not matter. Size 600 at expression 500 adds 300, or -300 with
  // a negative sign; the sign and times are applied after rounding, so a removal cancels exactly.
  const std::int32_t effect = q::mul_q(reading.size, reading.base_expression);
  by_motif[reading.motif] += times * (reading.sign < 0 ? -effect : effect);
}

// The entries only ever meet a gene through its binding site, so they are
// summed per motif at once.
Regulation regulation_of(const genome::Genome& genome) {
  Regulation regulation;
  for (const genome::SharedGene& gene : genome::genome_genes(genome)) {
    regulation.add(reading_of(gene));
  }
  return regulation;
}

std::int32_t regulated_expression(const GeneReading& reading, const Regulation& regulation) {
  if (reading.truncated) return reading.base_expression;
  const std::int64_t sum = regulation.by_motif[reading.binding_site];
  // Clamping happens once, on the full sum: base 500 with effects 800 and -400 gives 900, where
  // clamping after each effect would give 600.
  return sum != 0 ? clamp_q64(reading.base_expression + sum) : reading.base_expression;
}

void express_into(const genome::Genome& genome, std::vector<Protein>& out) {
  out.clear();
  out.reserve(genome::gene_count(genome));
  const Regulation regulation = regulation_of(genome);
  for (const genome::SharedGene& gene : genome::genome_genes(genome)) {
    out.push_back(regulated_protein(gene, regulation));
  }
}

std::vector<Protein> express(const genome::Genome& genome) {
  std::vector<Protein> proteins;
  express_into(genome, proteins);
  return proteins;
}

namespace {

// Every target visited folds the protein's gene id and size: a fold over
// motif and sign alone would leave the pattern 0 for every cell.
std::uint32_t fold(std::uint32_t pattern, std::uint64_t gene_id, std::int32_t size,
                   std::size_t targets) {
  // Both halves of the id enter the fold, so ids differing only in their upper 32 bits still
  // differ here.
  const auto id_fold = static_cast<std::uint32_t>(gene_id ^ (gene_id >> 32));
  const auto size_fold = static_cast<std::uint32_t>(size);
  // Unsigned arithmetic wraps by definition, and the factor makes the order of proteins count.
  // From pattern 0, id 5 and size 10 with two targets give 15, then 15 * 31 + 15 = 480.
  for (std::size_t t = 0; t < targets; ++t) pattern = pattern * 31u + id_fold + size_fold;
  return pattern;
}

std::uint32_t fold_gene(std::uint32_t pattern, const genome::SharedGene& gene) {
  const GeneReading& r = reading_of(gene);
  return r.truncated ? pattern : fold(pattern, gene.id, r.size, r.target_count);
}

std::uint32_t power_of_31(std::size_t exponent) {
  std::uint32_t result = 1;
  for (std::uint32_t base = 31u; exponent != 0; exponent >>= 1, base *= base) {
    if ((exponent & 1) != 0) result *= base;
  }
  return result;
}

}  // namespace

std::uint32_t fold_pattern(std::uint32_t pattern, const Protein& p) {
  return p.truncated ? pattern : fold(pattern, p.gene_id, p.size, p.targets.size());
}

std::uint32_t pattern_of(const genome::Genome& genome) {
  std::uint32_t pattern = 0;
  for (const genome::SharedGene& gene : genome::genome_genes(genome)) {
    pattern = fold_gene(pattern, gene);
  }
  return pattern;
}

// The fold is affine in the pattern modulo 2^32: each reading multiplies what
// came before by 31 per target and adds its own term, so the pattern is a sum
// of the readings' terms each scaled by 31 to the targets after it. Changing
// one term moves the sum by its difference times that scale; only a change in
// its number of targets rescales the readings before it, whose fold is then
// needed.
std::uint32_t pattern_after_replace(const genome::Genome& genome, std::size_t k,
                                    const genome::SharedGene& outgoing, std::uint32_t pattern,
                                    std::span<const std::uint8_t> targets_by_gene) {
  const genome::GenomeGenes genes = genome::genome_genes(genome);
  const genome::GenomeGenes::Iterator at = genes.at(k);
  std::uint32_t before = 0;
  if (folded_targets(reading_of(outgoing)) != folded_targets(reading_of(*at))) {
    for (auto gene = genes.begin(); gene != at; ++gene) before = fold_gene(before, *gene);
  }
  // Summed from the kept counts: each gene read would be a load from a gene
  // object of its own.
  const std::size_t targets_after =
      std::accumulate(targets_by_gene.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                      targets_by_gene.end(), std::size_t{0});
  return pattern +
         (fold_gene(before, *at) - fold_gene(before, outgoing)) * power_of_31(targets_after);
}

genome::Phenotype develop(std::span<const Protein> proteins) {
  std::array<std::int32_t, DevelopmentSums::ACCUMULATOR_COUNT> doses{};
  std::array<std::int32_t, 3> movement{};
  std::array<std::uint16_t, 2> parts{};
  std::uint32_t pattern = 0;
  for (const Protein& p : proteins) {
    if (p.truncated || p.targets.empty()) continue;
    const std::int32_t dose = dose_of(p);
    pattern = fold_pattern(pattern, p);
    for (const genome::TargetTag& t : p.targets) {
      // A target listed twice gives its dose and its part count twice.
      const TargetUse use = target_use(t);
      if (use.accumulator != NO_ACCUMULATOR) {
        doses[use.accumulator] = add_clamped(doses[use.accumulator], dose);
      }
      if (use.part != NO_PART) count_up(parts[use.part]);
      if (use.movement != NO_MOVEMENT) {
        movement[use.movement] = saturating_add_i32(movement[use.movement], dose);
      }
    }
  }
  return finish(doses, movement, parts, pattern);
}

// A removal must pass the protein with the same expression it was added with. When regulation
// changes a gene's expression, the old protein goes out and the new one comes in.
void DevelopmentSums::add(const Protein& p, std::int64_t times) {
  if (p.truncated) return;
  const std::int64_t dose = times * dose_of(p);
  for (const genome::TargetTag& t : p.targets) {
    const TargetUse use = target_use(t);
    if (use.accumulator != NO_ACCUMULATOR) doses[use.accumulator] += dose;
    if (use.part != NO_PART) parts[use.part] += times;
    if (use.movement != NO_MOVEMENT) movement[use.movement] += dose;
  }
}

genome::Phenotype DevelopmentSums::phenotype(std::uint32_t pattern) const {
  std::array<std::int32_t, ACCUMULATOR_COUNT> clamped{};
  // Clamps a copy and leaves the raw sums alone. Three doses of 400 are kept as 1200 and read as
  // 1000; taking one out then gives the correct 800, not 600.
  for (std::size_t a = 0; a < ACCUMULATOR_COUNT; ++a) clamped[a] = clamp_q64(doses[a]);
  std::array<std::int32_t, 3> modes{};
  for (std::size_t m = 0; m < modes.size(); ++m) {
    modes[m] = static_cast<std::int32_t>(
        std::min<std::int64_t>(movement[m], std::numeric_limits<std::int32_t>::max()));
  }
  std::array<std::uint16_t, 2> counted{};
  for (std::size_t k = 0; k < counted.size(); ++k) {
    // Only the top is capped, so counts must not be below zero, which holds while each removal
    // matches an earlier add.
    counted[k] = static_cast<std::uint16_t>(
        std::min<std::int64_t>(parts[k], std::numeric_limits<std::uint16_t>::max()));
  }
  return finish(clamped, modes, counted, pattern);
}

}  // namespace tavimor::genetics
