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

constexpr std::size_t MOTIF_COUNT = 16;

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

GeneReading read_gene(const genome::Gene& gene) {
  GeneReading reading{translate(gene)};
  reading.protein.expression = base_expression(gene.promoter);
  return reading;
}

void regulate_into(const genome::Genome& genome, std::span<GeneReading> readings,
                   std::vector<Protein>& out) {
  out.clear();
  out.reserve(readings.size());
  // 1. The proteins at base expression; 2. gather the regulator entries. The
  // entries only ever meet a gene through its binding site, so they are summed
  // per motif at once: regulation adds the sum of the gene's site.
  std::array<std::int64_t, MOTIF_COUNT> by_motif{};
  bool any_regulator = false;
  for (const GeneReading& reading : readings) {
    const Protein& p = out.emplace_back(reading.protein);
    if (p.protein_class == genome::ProteinClass::Regulator && !p.truncated) {
      any_regulator = true;
      const std::int32_t effect = q::mul_q(p.size, p.expression);
      // A motif outside 0..15 matches no binding site.
      if (p.motif < MOTIF_COUNT) by_motif[p.motif] += p.sign < 0 ? -effect : effect;
    }
  }
  if (!any_regulator) return;
  // 3. One pass over the base levels.
  bool any_effect = false;
  for (const std::int64_t sum : by_motif) any_effect = any_effect || sum != 0;
  if (!any_effect) return;  // every matching sum is 0: nothing changes
  std::size_t i = 0;
  for (const genome::Gene& gene : genome::genome_genes(genome)) {
    if (i == readings.size()) break;
    GeneReading& reading = readings[i];
    Protein& p = out[i++];
    if (p.truncated) continue;
    if (reading.binding_site == GeneReading::UNREAD_SITE) {
      reading.binding_site = binding_site(gene.promoter);
    }
    const std::int64_t sum = by_motif[reading.binding_site];
    if (sum != 0) p.expression = clamp_q64(p.expression + sum);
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

genome::Phenotype develop(std::span<const Protein> proteins) {
  std::int32_t metabolism = 0;
  genome::Phenotype ph;  // every accumulator starts at 0
  std::array<std::int32_t, 3> movement{};
  std::uint32_t pattern = 0;

  for (const Protein& p : proteins) {
    if (p.truncated || p.targets.empty()) continue;
    const std::int32_t dose = q::mul_q(q::mul_q(p.size, p.stability), p.expression);
    const auto id_fold = static_cast<std::uint32_t>(p.gene_id ^ (p.gene_id >> 32));
    const auto size_fold = static_cast<std::uint32_t>(p.size);
    for (const genome::TargetTag& t : p.targets) {
      // The pattern value folds every visited target's gene id and size: a
      // fold over motif and sign alone would leave it 0 for every cell.
      pattern = pattern * 31u + id_fold + size_fold;
      switch (t.kind) {
        case TargetKind::Metabolism:
          metabolism = add_clamped(metabolism, dose);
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
          if (t.parameter < movement.size()) {
            movement[t.parameter] = saturating_add_i32(movement[t.parameter], dose);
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

  // Mode: ties go to the later mode.
  std::uint8_t pick = movement[0] <= movement[1] ? 1 : 0;
  if (movement[pick] <= movement[2]) pick = 2;
  ph.mode = movement[pick] > 0 ? pick : genome::NO_LOCOMOTION_MODE;

  ph.metabolic_shortfall = static_cast<std::uint64_t>(100 - metabolism / 10);
  ph.symmetry = 2;
  ph.pattern_seed = static_cast<std::int32_t>(pattern);
  return ph;
}

}  // namespace tavimor::genetics
