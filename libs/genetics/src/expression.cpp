#include "tavimor/genetics/expression.hpp"

#include <array>
#include <cstddef>
#include <limits>

#include "bytes.hpp"
#include "tavimor/domain/hash.hpp"
#include "tavimor/domain/q.hpp"
#include "tavimor/genetics/translation.hpp"

namespace tavimor::genetics {
namespace {

using genome::Protein;
using genome::TargetKind;

constexpr std::size_t MOTIF_COUNT = Regulation::MOTIF_COUNT;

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

void count_up(std::uint16_t& count) {
  if (count < std::numeric_limits<std::uint16_t>::max()) ++count;
}

}  // namespace

std::uint16_t binding_site(const genome::Sequence& promoter) {
  if (promoter.empty()) return 0;
  return hash::low_nibble_of_byte1(hash::keccak256(detail::base_bytes(promoter)));
}

std::int32_t base_expression(const genome::Sequence& promoter) {
  if (promoter.empty()) return 500;
  std::int32_t cg = 0;
  for (const genome::Base b : promoter) cg += (b == genome::Base::C || b == genome::Base::G);
  return q::clamp_q(q::div_q(cg, static_cast<std::int32_t>(promoter.size())));
}

genome::Protein GeneReading::protein(std::int32_t expression) const {
  Protein p;
  for (std::size_t t = 0; t < target_count; ++t) p.targets.push_back(targets[t]);
  p.gene_id = gene_id;
  p.size = size;
  p.stability = stability;
  p.expression = expression;
  p.motif = motif;
  p.truncated = truncated;
  p.protein_class = protein_class;
  p.sign = sign;
  return p;
}

GeneReading read_gene(const genome::Gene& gene) {
  const Protein p = translate(gene);
  GeneReading reading;
  reading.gene_id = p.gene_id;
  reading.coding_length = static_cast<std::uint32_t>(gene.coding.size());
  // Translation clamps size and stability to 0..Q_ONE, as base_expression
  // does the expression.
  static_assert(q::Q_ONE <= std::numeric_limits<std::uint16_t>::max());
  reading.size = static_cast<std::uint16_t>(p.size);
  reading.stability = static_cast<std::uint16_t>(p.stability);
  reading.base_expression = static_cast<std::uint16_t>(base_expression(gene.promoter));
  reading.motif = p.motif;
  reading.target_count = static_cast<std::uint8_t>(p.targets.size());
  for (std::size_t t = 0; t < p.targets.size(); ++t) reading.targets[t] = p.targets[t];
  reading.truncated = p.truncated;
  reading.protein_class = p.protein_class;
  reading.sign = p.sign;
  return reading;
}

// The entries only ever meet a gene through its binding site, so they are
// summed per motif at once.
Regulation regulation_of(std::span<const GeneReading> readings) {
  Regulation regulation;
  for (const GeneReading& r : readings) {
    if (r.protein_class != genome::ProteinClass::Regulator || r.truncated) continue;
    const std::int32_t effect = q::mul_q(r.size, r.base_expression);
    // A motif outside 0..15 matches no binding site.
    if (r.motif < MOTIF_COUNT) regulation.by_motif[r.motif] += r.sign < 0 ? -effect : effect;
  }
  for (const std::int64_t sum : regulation.by_motif) {
    regulation.any_effect = regulation.any_effect || sum != 0;
  }
  return regulation;
}

void read_binding_sites(const genome::Genome& genome, std::span<GeneReading> readings) {
  std::size_t i = 0;
  for (const genome::Gene& gene : genome::genome_genes(genome)) {
    if (i == readings.size()) break;
    GeneReading& reading = readings[i++];
    if (!reading.truncated && reading.binding_site == GeneReading::UNREAD_SITE) {
      reading.binding_site = binding_site(gene.promoter);
    }
  }
}

std::int32_t regulated_expression(const GeneReading& reading, const Regulation& regulation) {
  if (!regulation.any_effect || reading.truncated) return reading.base_expression;
  const std::int64_t sum = regulation.by_motif[reading.binding_site];
  return sum != 0 ? clamp_q64(reading.base_expression + sum) : reading.base_expression;
}

void regulate_into(const genome::Genome& genome, std::span<GeneReading> readings,
                   std::vector<Protein>& out) {
  out.clear();
  out.reserve(readings.size());
  const Regulation regulation = regulation_of(readings);
  if (regulation.any_effect) read_binding_sites(genome, readings);
  for (const GeneReading& reading : readings) {
    out.push_back(reading.protein(regulated_expression(reading, regulation)));
  }
}

void express_into(const genome::Genome& genome, std::vector<Protein>& out) {
  std::vector<GeneReading> readings;
  readings.reserve(genome::gene_count(genome));
  for (const genome::Gene& gene : genome::genome_genes(genome)) readings.push_back(read_gene(gene));
  regulate_into(genome, readings, out);
}

std::vector<Protein> express(const genome::Genome& genome) {
  std::vector<Protein> proteins;
  express_into(genome, proteins);
  return proteins;
}

void Development::add(const Protein& p) {
  if (p.truncated || p.targets.empty()) return;
  genome::Phenotype& ph = phenotype_;
  const std::int32_t dose = q::mul_q(q::mul_q(p.size, p.stability), p.expression);
  const auto id_fold = static_cast<std::uint32_t>(p.gene_id ^ (p.gene_id >> 32));
  const auto size_fold = static_cast<std::uint32_t>(p.size);
  for (const genome::TargetTag& t : p.targets) {
    // The pattern value folds every visited target's gene id and size: a
    // fold over motif and sign alone would leave it 0 for every cell.
    pattern_ = pattern_ * 31u + id_fold + size_fold;
    switch (t.kind) {
      case TargetKind::Metabolism:
        metabolism_ = add_clamped(metabolism_, dose);
        break;
      case TargetKind::Sensing:
        switch (t.parameter) {
          case 0:
            ph.vision = add_clamped(ph.vision, dose);
            break;
          case 1:
            ph.smell = add_clamped(ph.smell, dose);
            break;
          case 2:
            ph.hearing = add_clamped(ph.hearing, dose);
            break;
          case 3:
            ph.temperature_sense = add_clamped(ph.temperature_sense, dose);
            break;
          default:
            break;
        }
        break;
      case TargetKind::Body:
        ph.body = add_clamped(ph.body, dose);
        count_up(t.parameter == 0 ? ph.limbs : ph.organelles);
        break;
      case TargetKind::Movement:
        ph.speed = add_clamped(ph.speed, dose);
        if (t.parameter < movement_.size()) {
          movement_[t.parameter] = saturating_add_i32(movement_[t.parameter], dose);
        }
        break;
      case TargetKind::Coloration:
        ph.pigment = add_clamped(ph.pigment, dose);
        break;
      case TargetKind::ToxinDefense:
      case TargetKind::Armor:
        break;
    }
  }
}

genome::Phenotype Development::phenotype() const {
  genome::Phenotype ph = phenotype_;
  // Mode: ties go to the later mode.
  std::uint8_t pick = movement_[0] <= movement_[1] ? 1 : 0;
  if (movement_[pick] <= movement_[2]) pick = 2;
  ph.mode = movement_[pick] > 0 ? pick : genome::NO_LOCOMOTION_MODE;

  ph.metabolic_shortfall = static_cast<std::uint64_t>(100 - metabolism_ / 10);
  ph.symmetry = 2;
  ph.pattern_seed = static_cast<std::int32_t>(pattern_);
  return ph;
}

genome::Phenotype develop(std::span<const Protein> proteins) {
  Development development;
  for (const Protein& p : proteins) development.add(p);
  return development.phenotype();
}

}  // namespace tavimor::genetics
