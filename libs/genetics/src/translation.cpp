#include "tavimor/genetics/translation.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "tavimor/domain/hash.hpp"
#include "tavimor/domain/invariant.hpp"
#include "tavimor/domain/q.hpp"

namespace tavimor::genetics {
namespace {

using genome::AminoAcid;
using genome::Base;
using genome::ProteinClass;
using genome::TargetKind;
using genome::TargetTag;

constexpr std::size_t AMINO_ACID_COUNT = 20;

// Rows in AminoAcid order; Stop has none.
constexpr std::array<AminoProperties, AMINO_ACID_COUNT> PROPERTIES = {{
    {2, 2, 0},    // Ala
    {17, -4, 1},  // Arg
    {7, -4, 0},   // Asn
    {5, -4, -1},  // Asp
    {4, 3, 0},    // Cys
    {11, -4, 0},  // Gln
    {9, -4, -1},  // Glu
    {1, 0, 0},    // Gly
    {12, -3, 0},  // His
    {14, 4, 0},   // Ile
    {15, 4, 0},   // Leu
    {16, -4, 1},  // Lys
    {13, 2, 0},   // Met
    {18, 3, 0},   // Phe
    {6, -2, 0},   // Pro
    {3, -1, 0},   // Ser
    {8, -1, 0},   // Thr
    {20, -1, 0},  // Trp
    {19, -1, 0},  // Tyr
    {10, 4, 0},   // Val
}};

// The standard genetic code, indexed by 16 * b1 + 4 * b2 + b3 with A, C, G, U
// as 0 to 3.
constexpr std::array<AminoAcid, 64> CODE = [] {
  using enum AminoAcid;
  // clang-format off
  return std::array<AminoAcid, 64>{
      // A A x, A C x, A G x, A U x
      Lys, Asn, Lys, Asn, Thr, Thr, Thr, Thr, Arg, Ser, Arg, Ser, Ile, Ile, Met, Ile,
      // C A x, C C x, C G x, C U x
      Gln, His, Gln, His, Pro, Pro, Pro, Pro, Arg, Arg, Arg, Arg, Leu, Leu, Leu, Leu,
      // G A x, G C x, G G x, G U x
      Glu, Asp, Glu, Asp, Ala, Ala, Ala, Ala, Gly, Gly, Gly, Gly, Val, Val, Val, Val,
      // U A x, U C x, U G x, U U x
      Stop, Tyr, Stop, Tyr, Ser, Ser, Ser, Ser, Stop, Cys, Trp, Cys, Leu, Phe, Leu, Phe,
  };
  // clang-format on
}();

constexpr TargetTag tag(TargetKind kind, std::uint8_t parameter = 0) { return {kind, parameter}; }

constexpr std::array<TargetTag, 6> METABOLISM_TABLE = {
    tag(TargetKind::Metabolism, 0), tag(TargetKind::Metabolism, 1), tag(TargetKind::Metabolism, 2),
    tag(TargetKind::Metabolism, 3), tag(TargetKind::Metabolism, 4), tag(TargetKind::Metabolism, 5)};
constexpr std::array<TargetTag, 2> STRUCTURAL_TABLE = {tag(TargetKind::Body, 0),
                                                       tag(TargetKind::Body, 1)};
constexpr std::array<TargetTag, 4> RECEPTOR_TABLE = {
    tag(TargetKind::Sensing, 0), tag(TargetKind::Sensing, 1), tag(TargetKind::Sensing, 2),
    tag(TargetKind::Sensing, 3)};
constexpr std::array<TargetTag, 3> MOTOR_TABLE = {
    tag(TargetKind::Movement, 0), tag(TargetKind::Movement, 1), tag(TargetKind::Movement, 2)};
constexpr std::array<TargetTag, 1> PIGMENT_TABLE = {tag(TargetKind::Coloration)};
constexpr std::array<TargetTag, 2> DEFENSE_TABLE = {tag(TargetKind::ToxinDefense),
                                                    tag(TargetKind::Armor)};

std::span<const TargetTag> target_table(ProteinClass c) {
  switch (c) {
    case ProteinClass::Structural:
      return STRUCTURAL_TABLE;
    case ProteinClass::Enzyme:
    case ProteinClass::Transport:
      return METABOLISM_TABLE;
    case ProteinClass::Receptor:
      return RECEPTOR_TABLE;
    case ProteinClass::Motor:
      return MOTOR_TABLE;
    case ProteinClass::Pigment:
      return PIGMENT_TABLE;
    case ProteinClass::Regulator:
      return {};
    case ProteinClass::Defense:
      return DEFENSE_TABLE;
  }
  return {};
}

AminoAcid codon_at(const genome::Sequence& s, std::size_t i) {
  return translate_codon(s[i], s[i + 1], s[i + 2]);
}

// Chains of genesis-sized genes fit here; longer ones spill to the heap.
constexpr std::size_t INLINE_CHAIN = 256;

// Hydropathy values span -4..4: the chain's deviation sum is read from their
// histogram, so the chain is walked once.
constexpr std::int32_t HYDROPATHY_MIN = -4;
constexpr std::size_t HYDROPATHY_SPAN = 9;

}  // namespace

AminoProperties amino_properties(AminoAcid amino) {
  const auto index = static_cast<std::size_t>(amino);
  if (index >= AMINO_ACID_COUNT) {
    invariant_failed("Stop has no property-table entry; callers must guard against it", __FILE__,
                     __LINE__);
  }
  return PROPERTIES[index];
}

AminoAcid translate_codon(Base b1, Base b2, Base b3) {
  const auto index = (static_cast<std::size_t>(b1) << 4) | (static_cast<std::size_t>(b2) << 2) |
                     static_cast<std::size_t>(b3);
  return CODE[index & 63];
}

genome::Protein translate(const genome::Gene& gene) {
  const genome::Sequence& s = gene.coding;
  genome::Protein protein;  // the empty protein
  protein.gene_id = gene.id;

  // 1. Start codon, then at least one whole codon.
  if (s.size() < 6 || s[0] != Base::A || s[1] != Base::U || s[2] != Base::G) return protein;

  // 2. Class codon.
  const AminoAcid class_amino = codon_at(s, 3);
  if (class_amino == AminoAcid::Stop) return protein;
  const auto protein_class = static_cast<ProteinClass>(static_cast<std::uint8_t>(class_amino) % 8);
  const bool regulator = protein_class == ProteinClass::Regulator;

  // 3. Chain, condensed on the fly.
  std::int32_t n = 0;
  std::int32_t size_sum = 0;
  std::int32_t hydropathy_sum = 0;
  std::int32_t charge_sum = 0;
  bool any_charged = false;
  std::uint8_t first = 0;
  std::array<std::int32_t, HYDROPATHY_SPAN> hydropathy_counts{};
  std::array<std::uint8_t, INLINE_CHAIN> inline_chain;
  std::vector<std::uint8_t> long_chain;
  bool terminated = false;
  for (std::size_t i = 6; i + 3 <= s.size(); i += 3) {
    const AminoAcid amino = codon_at(s, i);
    if (amino == AminoAcid::Stop) {
      terminated = true;
      break;
    }
    const auto value = static_cast<std::uint8_t>(amino);
    const AminoProperties& row = PROPERTIES[value];
    if (n == 0) first = value;
    size_sum += row.size_rank;
    hydropathy_sum += row.hydropathy;
    ++hydropathy_counts[static_cast<std::size_t>(row.hydropathy - HYDROPATHY_MIN)];
    charge_sum += row.charge;
    any_charged = any_charged || row.charge != 0;
    if (regulator) {
      const auto at = static_cast<std::size_t>(n);
      if (at < INLINE_CHAIN) {
        inline_chain[at] = value;
      } else {
        if (at == INLINE_CHAIN) long_chain.assign(inline_chain.begin(), inline_chain.end());
        long_chain.push_back(value);
      }
    }
    ++n;
  }
  protein.truncated = !terminated;
  protein.protein_class = protein_class;

  // 4. Size; 5. stability.
  protein.size = q::clamp_q(q::div_q(size_sum, 20 * n));
  const std::int32_t mean = q::round_div(hydropathy_sum, n);
  std::int32_t deviation = 0;
  for (std::size_t h = 0; h < HYDROPATHY_SPAN; ++h) {
    const std::int32_t d = static_cast<std::int32_t>(h) + HYDROPATHY_MIN - mean;
    deviation += hydropathy_counts[h] * (d < 0 ? -d : d);
  }
  protein.stability = q::clamp_q(q::Q_ONE - q::round_div(80 * deviation, n));

  if (regulator) {
    // 6. Motif and sign.
    if (n > 0) {
      const std::span<const std::uint8_t> chain =
          static_cast<std::size_t>(n) <= INLINE_CHAIN
              ? std::span<const std::uint8_t>(inline_chain.data(), static_cast<std::size_t>(n))
              : std::span<const std::uint8_t>(long_chain);
      protein.motif = hash::low_nibble_of_byte1(hash::keccak256(chain));
      protein.sign = charge_sum < 0 ? -1 : 1;
    } else {
      protein.motif = 0;
      protein.sign = 1;
    }
  } else if (n > 0) {
    // 7. Targets: T[f mod L], and T[(f + 1) mod L] if the chain holds a
    // charged residue and that tag is not already there.
    const std::span<const TargetTag> table = target_table(protein_class);
    const std::size_t length = table.size();
    protein.targets.push_back(table[first % length]);
    if (any_charged) {
      const TargetTag second = table[(first + 1u) % length];
      if (!protein.targets.contains(second)) protein.targets.push_back(second);
    }
  }
  return protein;
}

}  // namespace tavimor::genetics
