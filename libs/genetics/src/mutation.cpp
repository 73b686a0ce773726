#include "tavimor/genetics/mutation.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "base_screen.hpp"
#include "bytes.hpp"
#include "tavimor/domain/hash.hpp"
#include "tavimor/genetics/translation.hpp"

namespace tavimor::genetics {
namespace {

using genome::Base;
using genome::Gene;
using genome::MutationEffect;
using genome::MutationKind;
using genome::Protein;
using genome::Sequence;
using rng::Pcg32;
using rng::StreamKey;

constexpr std::uint32_t INVERSION_DRAW = 0x30;
constexpr std::uint32_t DUPLICATION_DRAW = 0x20;
constexpr std::uint32_t DUPLICATE_ID = 0x21;

// The stream of one decision: the caller's words, the fourth word given, the
// purpose XORed with the draw's code, split from k0.
Pcg32 draw_stream(const StreamKey& key, std::uint64_t fourth, std::uint32_t code,
                  StreamKey& draw_key) {
  draw_key = key;
  draw_key.k3 = fourth;
  draw_key.purpose = key.purpose ^ code;
  return rng::split(key.k0, draw_key);
}

// The gene's place in the genome, in the fourth key word: set in the top byte,
// chromosome in the next, gene index in the 16 bits above the base position.
std::uint64_t gene_coordinate(std::size_t set, std::size_t chromosome, std::size_t gene) {
  return (static_cast<std::uint64_t>(set) << 56) | (static_cast<std::uint64_t>(chromosome) << 48) |
         (static_cast<std::uint64_t>(gene) << 32);
}

// Every decision at input base i, appended to result: the per-base rules as
// they read.
void mutate_base(Base base, std::size_t i, const StreamKey& key, const DrawCodes& codes,
                 SequenceMutation& result) {
  const std::uint64_t fourth = key.k3 | i;
  const auto position = static_cast<std::uint32_t>(i);
  StreamKey draw_key;

  // 1. Substitution by one of the three other bases, in ascending order.
  Pcg32 substitution = draw_stream(key, fourth, codes.substitution, draw_key);
  if (substitution.below(screen::SUBSTITUTION_ODDS) == 0) {
    const std::uint32_t pick = substitution.below(3);
    const auto old = static_cast<std::uint32_t>(base);
    const Base replaced = static_cast<Base>(pick < old ? pick : pick + 1);
    result.events.push_back({{base}, {replaced}, draw_key, position, MutationKind::Substitution});
    base = replaced;
  }
  // 2. Emit.
  result.bases.push_back(base);

  // 3. Insertion after the base, or its deletion.
  Pcg32 indel = draw_stream(key, fourth, codes.indel, draw_key);
  if (indel.below(screen::INDEL_ODDS) == 0) {
    StreamKey side_key;
    if ((draw_stream(key, fourth, codes.deletion_rather_than_insertion, side_key).next_u32() & 1) !=
        0) {
      result.bases.pop_back();
      result.events.push_back({{base}, {}, draw_key, position, MutationKind::Deletion});
    } else {
      const auto inserted =
          static_cast<Base>(draw_stream(key, fourth, codes.inserted_base, side_key).next_u32() & 3);
      result.bases.push_back(inserted);
      result.events.push_back({{}, {inserted}, draw_key, position, MutationKind::Insertion});
    }
  }
}

// The split mix of a per-base draw's key without its fourth word.
std::uint64_t mix_of_draws(const StreamKey& key, std::uint32_t code) {
  return rng::split_mix(key.k0, {key.k0, key.k1, key.k2, 0, key.purpose ^ code});
}

MutationEffect judge(const Protein& p, const Protein& q) {
  if (q.truncated && !p.truncated) return MutationEffect::Disrupted;
  if (p.protein_class != q.protein_class || !(p.targets == q.targets) || p.size != q.size ||
      p.stability != q.stability || p.motif != q.motif) {
    return MutationEffect::Altered;
  }
  if (p.sign != q.sign || p.truncated != q.truncated) return MutationEffect::Altered;
  return MutationEffect::Neutral;
}

}  // namespace

std::uint64_t duplicate_gene_id(std::uint64_t gene_id, const StreamKey& key) {
  std::array<std::uint8_t, 52> buffer{};  // the last 8 bytes stay zero
  hash::put_big_endian(&buffer[0], gene_id, 8);
  hash::put_big_endian(&buffer[8], key.k1, 8);
  hash::put_big_endian(&buffer[16], key.k0, 8);
  hash::put_big_endian(&buffer[24], key.k1, 8);
  hash::put_big_endian(&buffer[32], key.k2, 8);
  hash::put_big_endian(&buffer[40], key.purpose ^ DUPLICATE_ID, 4);
  return hash::leading_u64(hash::keccak256(buffer));
}

SequenceMutation mutate_sequence(const Sequence& input, const StreamKey& key,
                                 const DrawCodes& codes) {
  SequenceMutation result;
  result.bases.reserve(input.size() + 2);
  const screen::DrawMixes mixes{mix_of_draws(key, codes.substitution),
                                mix_of_draws(key, codes.indel)};
  screen::Flags flags;     // filled by the screen before it is read
  std::size_t copied = 0;  // input bases before this one are in the output
  for (std::size_t start = 0; start < input.size(); start += screen::BATCH) {
    const std::size_t count = std::min(screen::BATCH, input.size() - start);
    if (!screen::flag_candidates(key.k3, start, count, mixes, flags)) continue;
    for (std::size_t j = 0; j < count; ++j) {
      if (flags[j] == 0) continue;
      const std::size_t i = start + j;
      result.bases.insert(result.bases.end(), input.data() + copied, input.data() + i);
      mutate_base(input[i], i, key, codes, result);
      copied = i + 1;
    }
  }
  result.bases.insert(result.bases.end(), input.data() + copied, input.data() + input.size());
  return result;
}

GenomeMutation mutate(const genome::Genome& genome, const StreamKey& key) {
  GenomeMutation result;
  result.genome.seed = genome.seed;
  result.genome.ploidy = genome.ploidy;
  auto& sets = result.genome.chromosome_sets;
  sets.resize(genome.chromosome_sets.size());

  std::vector<Gene> duplicates;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    const auto& input_set = genome.chromosome_sets[s];
    sets[s].resize(input_set.size());
    for (std::size_t c = 0; c < input_set.size(); ++c) {
      const genome::GeneList& genes = input_set[c].genes;
      genome::GeneList& out = sets[s][c].genes;
      out.reserve(genes.size());
      duplicates.clear();

      for (std::size_t g = 0; g < genes.size(); ++g) {
        const Gene& old = genes[g];  // 1. the gene as it was: the input is not changed
        StreamKey gene_key = key;
        gene_key.k3 = gene_coordinate(s, c, g);

        // 2. Both sequences. A gene they leave as it was stays the one gene,
        // shared with the input.
        SequenceMutation coding = mutate_sequence(old.coding, gene_key, CODING_DRAWS);
        SequenceMutation promoter = mutate_sequence(old.promoter, gene_key, PROMOTER_DRAWS);
        const bool coding_changed = !coding.events.empty() && coding.bases != old.coding;
        const bool promoter_changed = !promoter.events.empty() && promoter.bases != old.promoter;
        genome::GeneList::Shared now =
            coding_changed || promoter_changed
                ? genome::share_gene(
                      Gene{std::move(promoter.bases), std::move(coding.bases), old.id})
                : genes.shared(g);

        // 3. Events, if either sequence differs. Translation reads only the
        // coding sequence, so an unchanged one is neutral without translating.
        if (coding_changed || promoter_changed) {
          const MutationEffect effect =
              coding_changed ? judge(translate(old), translate(*now)) : MutationEffect::Neutral;
          for (SequenceMutation* part : {&coding, &promoter}) {
            for (genome::PendingBaseEvent& e : part->events) {
              result.events.push_back({std::move(e.before), std::move(e.after), old.id, e.key,
                                       e.position, effect, e.kind});
            }
          }
        }

        // 4. Inversion of the (mutated) coding sequence.
        StreamKey draw_key;
        if (draw_stream(key, gene_key.k3, INVERSION_DRAW, draw_key).below(1000) < 2) {
          const Protein before = translate(*now);
          Sequence original = now->coding;
          now = genome::share_gene(
              Gene{now->promoter, Sequence(original.rbegin(), original.rend()), old.id});
          result.events.push_back({std::move(original), now->coding, old.id, draw_key, 0,
                                   judge(before, translate(*now)), MutationKind::Inversion});
        }

        // 5. Duplication of the gene as it now stands.
        if (draw_stream(key, gene_key.k3, DUPLICATION_DRAW, draw_key).below(1000) < 5) {
          const std::uint64_t id = duplicate_gene_id(old.id, key);
          duplicates.push_back(Gene{now->promoter, now->coding, id});
          StreamKey recorded = key;
          recorded.k3 = gene_key.k3;
          recorded.purpose = key.purpose ^ DUPLICATE_ID;
          result.events.push_back({{},
                                   now->coding,
                                   id,
                                   recorded,
                                   0,
                                   MutationEffect::Neutral,
                                   MutationKind::Duplication});
        }
        out.push_back(std::move(now));
      }

      // 6. Duplicates follow the chromosome's original genes, in order made.
      // Reserved to the exact count: a genome lives as long as its cell, and
      // growth by push_back would leave up to half of it unused.
      out.reserve(out.size() + duplicates.size());
      for (Gene& d : duplicates) out.push_back(std::move(d));
    }
  }
  return result;
}

}  // namespace tavimor::genetics
