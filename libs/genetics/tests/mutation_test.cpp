#include "tavimor/genetics/mutation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base_screen.hpp"
#include "tavimor/domain/hash.hpp"
#include "tavimor/genetics/translation.hpp"
#include "test_support.hpp"

namespace {

using namespace tavimor::genome;
using tavimor::genetics::CODING_DRAWS;
using tavimor::genetics::DrawCodes;
using tavimor::genetics::duplicate_gene_id;
using tavimor::genetics::GenomeMutation;
using tavimor::genetics::mutate;
using tavimor::genetics::mutate_sequence;
using tavimor::genetics::PROMOTER_DRAWS;
using tavimor::genetics::translate;
using tavimor::genetics::testing::bases;
using tavimor::genetics::testing::gene;
using tavimor::genetics::testing::genome_of;
using tavimor::rng::Pcg32;
using tavimor::rng::split;
using tavimor::rng::StreamKey;
namespace screen = tavimor::genetics::screen;

// Passed as k0, which also seeds the generator in stream(), so changing it moves every key that
// was found by search.
constexpr std::uint64_t SEED = 0xC0FFEE5EED;
// Draw codes are XORed into this value, so XORing an event key's purpose with it again gives the
// code back: 165 ^ 17 = 180, and 180 ^ 165 = 17.
constexpr std::uint32_t PURPOSE = 165;

// Leaves the fourth word at zero. For mutate_sequence that makes the fourth word of a draw the
// bare base position; mutate puts the gene coordinate there instead.
StreamKey key_for(std::uint64_t k2, std::uint64_t k1 = 7) { return {SEED, k1, k2, 0, PURPOSE}; }

// The key an event is expected to carry: the caller's first three words, the coordinate or
// position as fourth word, and the draw code folded into the purpose.
StreamKey draw_key(const StreamKey& key, std::uint64_t fourth, std::uint32_t code) {
  return {key.k0, key.k1, key.k2, fourth, key.purpose ^ code};
}

// Starts from the beginning on each call, so equal arguments replay the same outputs. A rule that
// needs two outputs of one stream must hold on to the returned generator.
Pcg32 stream(const StreamKey& key, std::uint64_t fourth, std::uint32_t code) {
  return split(key.k0, draw_key(key, fourth, code));
}

// Packs the set into bits 56 and up, the chromosome into 48 to 55 and the gene into 32 to 47,
// leaving the low 32 bits for a base position. coord(1, 2, 3) is 0x0102000300000000. Nothing is
// masked, so a chromosome above 255 or a gene above 65535 would spill into the next field.
std::uint64_t coord(std::uint64_t set, std::uint64_t chromosome, std::uint64_t gene_index) {
  return (set << 56) | (chromosome << 48) | (gene_index << 32);
}

// A pseudo-random sequence of n bases (a fixed stream, not the code under test).
Sequence random_bases(std::size_t n, std::uint64_t salt) {
  Pcg32 s = split(salt, StreamKey{1, 2, 3, 4, 5});
  Sequence out(n);
  // The low two bits give 0 to 3, one value for each of the four bases.
  for (Base& b : out) b = static_cast<Base>(s.next_u32() & 3);
  return out;
}

// A genesis-like genome: 20 genes, AUG + 54 bases + UAA, 12-base promoters.
Genome genesis_like(std::uint64_t salt = 0) {
  std::vector<Gene> genes;
  for (std::uint64_t j = 0; j < 20; ++j) {
    Sequence coding = bases("AUG");
    const Sequence middle = random_bases(54, salt * 100 + j);
    coding.insert(coding.end(), middle.begin(), middle.end());
    const Sequence stop = bases("UAA");
    coding.insert(coding.end(), stop.begin(), stop.end());
    // Promoter salts start 50 above the coding salts, so with 20 genes the ranges stay apart: for
    // salt 1, coding uses 100 to 119 and promoters 150 to 169. Ids run from 1000 to 1019.
    genes.push_back(Gene{random_bases(12, salt * 100 + 50 + j), coding, 1000 + j});
  }
  Genome g = genome_of(std::move(genes));
  g.seed = SEED;
  return g;
}

// The first key k2 = 0, 1, ... whose mutation satisfies the predicate.
StreamKey find_key(const Genome& g, const std::function<bool(const GenomeMutation&)>& want,
                   std::uint64_t limit = 2'000'000) {
  for (std::uint64_t k2 = 0; k2 < limit; ++k2) {
    if (want(mutate(g, key_for(k2)))) return key_for(k2);
  }
  // Records a failure without ending the test; the caller carries on with k2 = 0.
  ADD_FAILURE() << "no key found";
  return key_for(0);
}

// Demands that the event is the sole one, so the gene's effect can be put down to that single
// change. Leaving out after accepts any resulting base.
bool only(const GenomeMutation& m, MutationKind kind, std::uint32_t position,
          std::optional<Base> after = std::nullopt) {
  if (m.events.size() != 1) return false;
  const MutationEvent& e = m.events[0];
  return e.kind == kind && e.position == position && (!after || e.after == Sequence{*after});
}

// ---- the reference: the mutation rules, transcribed plainly

struct ReferenceSequence {
  // The output bases, whose length differs from the input's when insertions and deletions don't
  // balance.
  Sequence bases;
  // Positions here count input bases. Gene id and effect are missing because they are known only
  // at gene level.
  std::vector<PendingBaseEvent> events;
};

// The per-base rules, each draw on its own fresh stream; key.k3 | i in the
// fourth word.
ReferenceSequence reference_sequence(const Sequence& in, const StreamKey& key,
                                     const std::uint32_t (&codes)[4]) {
  ReferenceSequence r;
  for (std::uint32_t i = 0; i < in.size(); ++i) {
    const std::uint64_t fourth = key.k3 | i;
    Base b = in[i];
    // Kept in a variable because a successful substitution takes its replacement from the next
    // output of this same stream.
    Pcg32 sub = stream(key, fourth, codes[0]);
    if (sub.below(1000) == 0) {
      // The three other bases in ascending order, so the replacement can't equal the original. For
      // base 2 the list is 0, 1, 3, and a draw of 2 picks base 3.
      std::vector<Base> others;
      for (int v = 0; v < 4; ++v)
        if (static_cast<Base>(v) != b) others.push_back(static_cast<Base>(v));
      const Base nb = others[sub.below(3)];
      r.events.push_back(
          {{b}, {nb}, draw_key(key, fourth, codes[0]), i, MutationKind::Substitution});
      // Updated before the indel step, so a deletion at this position records the substituted base
      // and not the input base.
      b = nb;
    }
    // Stored before the indel draw: a deletion then pops this very base, and an insertion lands
    // directly after it.
    r.bases.push_back(b);
    if (stream(key, fourth, codes[1]).below(10000) == 0) {
      // An indel event carries the key of the draw that triggered it, even though its direction
      // and inserted base come from codes[2] and codes[3].
      const StreamKey k = draw_key(key, fourth, codes[1]);
      if (stream(key, fourth, codes[2]).next_u32() & 1) {
        r.bases.pop_back();
        r.events.push_back({{b}, {}, k, i, MutationKind::Deletion});
      } else {
        // All four bases are possible here, including a repeat of the one just before it.
        const Base nb = static_cast<Base>(stream(key, fourth, codes[3]).next_u32() & 3);
        r.bases.push_back(nb);
        r.events.push_back({{}, {nb}, k, i, MutationKind::Insertion});
      }
    }
  }
  return r;
}

// Row 0 serves the coding sequence and row 1 the promoter, matching the part index in
// reference_mutate. The columns are substitution, indel, deletion or insertion, and inserted base.
constexpr std::uint32_t REFERENCE_CODES[2][4] = {{1, 2, 3, 4}, {17, 18, 19, 20}};

struct Reference {
  Genome genome;
  std::vector<MutationEvent> events;
};

Reference reference_mutate(const Genome& input, const StreamKey& key) {
  Reference r{input, {}};
  for (std::size_t s = 0; s < input.chromosome_sets.size(); ++s) {
    for (std::size_t c = 0; c < input.chromosome_sets[s].size(); ++c) {
      GeneList& chromosome_genes = r.genome.chromosome_sets[s][c].genes;
      std::vector<Gene> genes(chromosome_genes.begin(), chromosome_genes.end());
      const std::size_t original = genes.size();
      std::vector<Gene> queued;
      for (std::size_t g = 0; g < original; ++g) {
        const Gene old = genes[g];
        const std::uint64_t here = coord(s, c, g);
        StreamKey gene_key = key;
        gene_key.k3 = here;
        std::vector<MutationEvent> pending[2];
        Sequence* seqs[2] = {&genes[g].coding, &genes[g].promoter};
        for (int part = 0; part < 2; ++part) {
          ReferenceSequence out = reference_sequence(*seqs[part], gene_key, REFERENCE_CODES[part]);
          for (const PendingBaseEvent& e : out.events) {
            pending[part].push_back(
                {e.before, e.after, old.id, e.key, e.position, MutationEffect::Neutral, e.kind});
          }
          *seqs[part] = out.bases;
        }
        Gene& now = genes[g];
        if (now.coding != old.coding || now.promoter != old.promoter) {
          const Protein p = translate(old);
          const Protein q = translate(now);
          MutationEffect effect = MutationEffect::Neutral;
          if (q.truncated && !p.truncated) {
            effect = MutationEffect::Disrupted;
          } else {
            Protein a = p, b = q;
            a.expression = b.expression = 0;
            if (!(a == b)) effect = MutationEffect::Altered;
          }
          for (auto& list : pending)
            for (MutationEvent e : list) {
              e.effect = effect;
              r.events.push_back(e);
            }
        }
        if (stream(key, here, 0x30).below(1000) < 2) {
          const Sequence before = now.coding;
          const Protein p = translate(now);
          std::reverse(now.coding.begin(), now.coding.end());
          const Protein q = translate(now);
          MutationEffect effect = MutationEffect::Neutral;
          if (q.truncated && !p.truncated) {
            effect = MutationEffect::Disrupted;
          } else if (!(p == q)) {
            effect = MutationEffect::Altered;
          }
          r.events.push_back({before, now.coding, old.id, draw_key(key, here, 0x30), 0, effect,
                              MutationKind::Inversion});
        }
        if (stream(key, here, 0x20).below(1000) < 5) {
          std::vector<std::uint8_t> buf;
          auto put = [&](std::uint64_t v, int n) {
            for (int i = n - 1; i >= 0; --i) buf.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
          };
          put(old.id, 8), put(key.k1, 8), put(key.k0, 8), put(key.k1, 8), put(key.k2, 8);
          put(key.purpose ^ 0x21, 4), put(0, 8);
          const std::uint64_t id = tavimor::hash::leading_u64(tavimor::hash::keccak256(buf));
          queued.push_back(Gene{now.promoter, now.coding, id});
          r.events.push_back({{},
                              now.coding,
                              id,
                              draw_key(key, here, 0x21),
                              0,
                              MutationEffect::Neutral,
                              MutationKind::Duplication});
        }
      }
      for (const Gene& q : queued) genes.push_back(q);
      chromosome_genes = GeneList(std::move(genes));
    }
  }
  return r;
}

// ---- mutate_sequence

TEST(MutateSequence, EmptyInput) {
  const auto m = mutate_sequence({}, key_for(0), CODING_DRAWS);
  EXPECT_TRUE(m.bases.empty());
  EXPECT_TRUE(m.events.empty());
}

TEST(MutateSequence, DrawsUseCoordinateOrPosition) {
  // Find a key with a substitution on a 30-base sequence of gene coordinate X.
  const Sequence input = random_bases(30, 3);
  const std::uint64_t x = coord(1, 2, 3);
  bool found = false;
  for (std::uint64_t k2 = 0; k2 < 100000 && !found; ++k2) {
    StreamKey key = key_for(k2);
    key.k3 = x;
    const auto m = mutate_sequence(input, key, PROMOTER_DRAWS);
    if (m.events.empty() || m.events[0].kind != MutationKind::Substitution) continue;
    const PendingBaseEvent& e = m.events[0];
    EXPECT_EQ(e.key, draw_key(key, x | e.position, 17));
    // Replays the stream in the order the rule consumes it: the success draw first, then the
    // choice among three bases.
    Pcg32 s = stream(key, x | e.position, 17);
    EXPECT_EQ(s.below(1000), 0u);
    EXPECT_EQ(e.before, Sequence{input[e.position]});
    const auto pick = s.below(3);
    const auto old = static_cast<std::uint32_t>(input[e.position]);
    // Skips over the old base without building a list. For old = 1, picks 0, 1 and 2 give bases 0,
    // 2 and 3.
    EXPECT_EQ(e.after, Sequence{static_cast<Base>(pick < old ? pick : pick + 1)});
    EXPECT_NE(e.after, e.before);
    found = true;
  }
  EXPECT_TRUE(found) << "no key of 100000 gave a substitution as the first event";
}

TEST(MutateSequence, PositionsCountInputBases) {
  // A long sequence: find a key with an insertion followed by a later event.
  const Sequence input = random_bases(3000, 4);
  for (std::uint64_t k2 = 0; k2 < 100000; ++k2) {
    const StreamKey key = key_for(k2);
    const auto m = mutate_sequence(input, key, CODING_DRAWS);
    const auto ins = std::find_if(m.events.begin(), m.events.end(), [](const PendingBaseEvent& e) {
      return e.kind == MutationKind::Insertion;
    });
    if (ins == m.events.end() || ins + 1 == m.events.end()) continue;
    const PendingBaseEvent& later = *(ins + 1);
    // Strictly greater, because a base has at most one indel and its substitution is listed before
    // it, so whatever follows an insertion belongs to a later base.
    ASSERT_GT(later.position, ins->position);
    // The later event's key names its input position; its base sits one
    // further along in the output when it is a substitution.
    if (later.kind == MutationKind::Substitution) {
      // Output index of input base q: q plus insertions minus deletions before it.
      auto shifted = [&](std::uint32_t q) {
        // With one insertion at 10 and a substitution at 20, input base 20 sits at output index
        // 21. Events at q itself are left out, as the base precedes anything inserted after it.
        std::int64_t at = q;
        for (const PendingBaseEvent& e : m.events) {
          if (e.position >= q) continue;
          if (e.kind == MutationKind::Insertion) ++at;
          if (e.kind == MutationKind::Deletion) --at;
        }
        return static_cast<std::size_t>(at);
      };
      EXPECT_EQ(later.key, draw_key(key, later.position, 1));
      EXPECT_EQ(later.before, Sequence{input[later.position]});
      EXPECT_EQ(m.bases[shifted(later.position)], later.after[0]);
      EXPECT_EQ(ins->key, draw_key(key, ins->position, 2));
      // The inserted base directly follows the base it was drawn at, hence the extra 1.
      EXPECT_EQ(m.bases[shifted(ins->position) + 1], ins->after[0]);
      return;
    }
  }
  FAIL() << "no key with an insertion before a substitution";
}

TEST(MutateSequence, DeletionRecordsTheSubstitutedBase) {
  // Key found by search: at base 0 of a one-base sequence the substitution
  // draw and the indel draw both succeed and the deletion bit is set.
  const Sequence input = bases("A");
  std::optional<StreamKey> found;
  // The three draws together succeed about once in 20 million keys (10000 * 2 * 1000), which
  // explains the high limit. The rarest test runs first, so nearly all keys cost a single stream.
  for (std::uint64_t k2 = 0; k2 < 200'000'000 && !found; ++k2) {
    const StreamKey key = key_for(k2, 0);
    if (stream(key, 0, 2).below(10000) != 0) continue;
    if ((stream(key, 0, 3).next_u32() & 1) == 0) continue;
    if (stream(key, 0, 1).below(1000) != 0) continue;
    found = key;
  }
  ASSERT_TRUE(found);
  const auto m = mutate_sequence(input, *found, CODING_DRAWS);
  ASSERT_EQ(m.events.size(), 2u);
  EXPECT_EQ(m.events[0].kind, MutationKind::Substitution);
  EXPECT_EQ(m.events[1].kind, MutationKind::Deletion);
  // The deletion removes what the substitution left behind, not the input A.
  EXPECT_EQ(m.events[1].before, m.events[0].after);
  EXPECT_TRUE(m.events[1].after.empty());
  EXPECT_EQ(m.events[1].key, draw_key(*found, 0, 2));
  EXPECT_EQ(m.events[0].key, draw_key(*found, 0, 1));
  EXPECT_TRUE(m.bases.empty());
}

TEST(MutateSequence, MatchesTheReferenceOnRandomKeysAndLengths) {
  // Any key words and draw codes, a fourth word with low bits of its own, and
  // lengths on both sides of the screen's batch boundaries.
  Pcg32 pick = split(11, StreamKey{1, 2, 3, 4, 5});
  auto word = [&] { return (std::uint64_t{pick.next_u32()} << 32) | pick.next_u32(); };
  const std::size_t lengths[] = {0,  1,  2,  3,  4,  5,  7,  8,   9,   12,  15,  16,   17,
                                 31, 32, 33, 60, 63, 64, 65, 127, 128, 129, 200, 1000, 3001};
  std::size_t events = 0;
  for (int round = 0; round < 300; ++round) {
    for (const std::size_t n : lengths) {
      // A fourth word with low bits set merges with the position: if it ends in a 1 bit, positions
      // 0 and 1 get the same word and so the same draws. Both implementations must agree on that.
      const StreamKey key{word(), word(), word(), word(), pick.next_u32()};
      const std::uint32_t codes[4] = {pick.next_u32(), pick.next_u32(), pick.next_u32(),
                                      pick.next_u32()};
      const Sequence input = random_bases(n, word());
      const auto m = mutate_sequence(input, key, {codes[0], codes[1], codes[2], codes[3]});
      const ReferenceSequence r = reference_sequence(input, key, codes);
      ASSERT_EQ(m.bases, r.bases) << round << " " << n;
      ASSERT_EQ(m.events, r.events) << round << " " << n;
      events += m.events.size();
    }
  }
  // The lengths add up to 5032 bases, or about 1.5 million over 300 rounds, so some 1660 events
  // are expected. The floor keeps the comparison from passing on almost empty lists.
  EXPECT_GT(events, 1000u);
}

// Keys found by search: at one base of the coding sequence the substitution
// or indel stream opens with an output in below()'s rejected stretch, so the
// decision rests on the next output.
struct RejectedFirstOutput {
  // The third key word; the other words come from key_for's defaults.
  std::uint64_t k2;
  // Input position of the base whose draw is affected.
  std::uint32_t position;
  // 1 for the substitution draw, 2 for the indel draw.
  std::uint32_t code;
  // The bound given to below() for that draw, on which the rejected stretch depends.
  std::uint32_t n;
};
constexpr RejectedFirstOutput REJECTED[] = {{33624111, 59, 1, 1000}, {2330, 64, 2, 10000}};

TEST(MutateSequence, AFirstOutputInTheRejectedStretchTakesTheFullDraw) {
  for (const RejectedFirstOutput& c : REJECTED) {
    const StreamKey key = key_for(c.k2);
    // Confirms the premise before relying on it. If the generator or the key layout changes, this
    // stops the test, and new keys have to be searched for.
    ASSERT_LT(stream(key, c.position, c.code).next_u32(), Pcg32::rejection_threshold(c.n));
    // 130 bases are enough to reach positions 59 and 64 with more bases after them.
    const Sequence input = random_bases(130, c.k2);
    const auto m = mutate_sequence(input, key, CODING_DRAWS);
    const ReferenceSequence r = reference_sequence(input, key, REFERENCE_CODES[0]);
    EXPECT_EQ(m.bases, r.bases) << c.k2;
    EXPECT_EQ(m.events, r.events) << c.k2;
  }
}

// ---- the screen that spares mutation the full rules at almost every base

// Every form this machine runs.
std::vector<screen::Form> screen_forms() {
  std::vector<screen::Form> forms = {screen::flag_candidates_portable, screen::flag_candidates};
#ifdef TAVIMOR_AVX2_FORMS
  if (tavimor::cpu::avx2_available()) forms.push_back(screen::flag_candidates_avx2);
  if (tavimor::cpu::avx512_available()) forms.push_back(screen::flag_candidates_avx512);
#endif
  return forms;
}

// Mixes are made with a fourth word of zero; the forms receive that word separately along with the
// start position, so one pair serves a whole batch. Two draws suffice, since without a
// substitution or an indel a base stays as it is.
screen::DrawMixes mixes_of(const StreamKey& key, const DrawCodes& codes) {
  auto mix = [&](std::uint32_t code) {
    return tavimor::rng::split_mix(key.k0, draw_key(key, 0, code));
  };
  return {mix(codes.substitution), mix(codes.indel)};
}

TEST(BaseScreen, EveryFormFlagsEveryBaseWhoseDrawMaySucceed) {
  Pcg32 pick = split(12, StreamKey{5, 4, 3, 2, 1});
  auto word = [&] { return (std::uint64_t{pick.next_u32()} << 32) | pick.next_u32(); };
  std::size_t successes = 0;
  for (int round = 0; round < 3000; ++round) {
    // The low 16 bits are cleared so that OR-ing in a position below 1000 plus the batch size sets
    // clean bits, as with a real gene coordinate.
    const StreamKey key{word(), word(), word(), word() & ~0xFFFFULL, pick.next_u32()};
    const std::size_t start = pick.below(1000);
    // Ranges from 0 to a full batch, both included, so empty and partial batches are covered.
    const std::size_t count = pick.below(screen::BATCH + 1);
    const screen::DrawMixes mixes = mixes_of(key, CODING_DRAWS);
    screen::Flags portable{};
    const bool any = screen::flag_candidates_portable(key.k3, start, count, mixes, portable);
    for (const screen::Form form : screen_forms()) {
      screen::Flags flags{};
      EXPECT_EQ(form(key.k3, start, count, mixes, flags), any);
      // The whole array is compared, entries past count included; both arrays start zeroed, so
      // forms must agree there too.
      EXPECT_EQ(flags, portable);
    }
    bool flagged = false;
    for (std::size_t j = 0; j < count; ++j) {
      const std::uint64_t fourth = key.k3 | (start + j);
      const bool success = stream(key, fourth, CODING_DRAWS.substitution).below(1000) == 0 ||
                           stream(key, fourth, CODING_DRAWS.indel).below(10000) == 0;
      successes += success;
      // The check runs one way only. A flag without a success merely costs a full draw, while a
      // success without a flag would lose a mutation.
      if (success) {
        EXPECT_EQ(portable[j], 1u) << round << " " << j;
      }
      flagged = flagged || portable[j] != 0;
    }
    // The return value must be true exactly when some base of the batch is flagged, since a caller
    // may skip the batch on false.
    EXPECT_EQ(any, flagged);
  }
  EXPECT_GT(successes, 50u);

  // A first output in the rejected stretch decides nothing: flagged.
  for (const RejectedFirstOutput& c : REJECTED) {
    const StreamKey key = key_for(c.k2);
    // Integer division rounds the position down to the start of its batch.
    const std::size_t batch_start = c.position / screen::BATCH * screen::BATCH;
    for (const screen::Form form : screen_forms()) {
      screen::Flags flags{};
      EXPECT_TRUE(form(0, batch_start, screen::BATCH, mixes_of(key, CODING_DRAWS), flags));
      EXPECT_EQ(flags[c.position - batch_start], 1u) << c.k2;
      // Now a batch of one that starts at the base itself, so the result lands in slot 0 and the
      // start need not be a multiple of the batch size.
      EXPECT_TRUE(form(0, c.position, 1, mixes_of(key, CODING_DRAWS), flags));
      EXPECT_EQ(flags[0], 1u) << c.k2;
    }
  }
}

// ---- mutate

TEST(Mutate, NoSuccessfulDrawLeavesTheGenomeAsItWas) {
  Genome g = genesis_like();
  g.ploidy = 3;
  const StreamKey key = find_key(g, [](const GenomeMutation& m) { return m.events.empty(); });
  const GenomeMutation m = mutate(g, key);
  EXPECT_EQ(m.genome, g);
  EXPECT_TRUE(m.events.empty());
  // Each unchanged gene is the input's own, shared rather than copied.
  for (std::size_t s = 0; s < g.chromosome_sets.size(); ++s) {
    for (std::size_t c = 0; c < g.chromosome_sets[s].size(); ++c) {
      const GeneList& genes = g.chromosome_sets[s][c].genes;
      for (std::size_t k = 0; k < genes.size(); ++k) {
        EXPECT_EQ(m.genome.chromosome_sets[s][c].genes.shared(k), genes.shared(k));
      }
    }
  }
}

TEST(Mutate, CopiesSeedAndPloidyAndLeavesTheInput) {
  Genome g = genesis_like();
  // Differs from the key's k0, so the check below shows that the output seed is copied from the
  // genome and not taken from the key.
  g.seed = 99;
  g.ploidy = 2;
  const Genome before = g;
  // Asking for several events makes sure the output really differs, without which an unchanged
  // input would prove little.
  const StreamKey key = find_key(g, [](const GenomeMutation& m) { return m.events.size() > 3; });
  const GenomeMutation m = mutate(g, key);
  EXPECT_EQ(g, before);
  EXPECT_NE(m.genome, g);
  EXPECT_EQ(m.genome.seed, 99u);
  EXPECT_EQ(m.genome.ploidy, 2);
}

TEST(Mutate, SameKeySameResultAndTheFourthWordIsIgnored) {
  const Genome g = genesis_like();
  for (std::uint64_t k2 = 0; k2 < 50; ++k2) {
    const GenomeMutation a = mutate(g, key_for(k2));
    const GenomeMutation b = mutate(g, key_for(k2));
    EXPECT_EQ(a.genome, b.genome);
    EXPECT_EQ(a.events, b.events);
    StreamKey other = key_for(k2);
    other.k3 = 0xDEADBEEF;
    EXPECT_EQ(mutate(g, other).events, a.events);
  }
}

TEST(Mutate, PromoterSubstitutionAloneIsNeutral) {
  const Genome g = genome_of({gene("AUG GCU AAA UAA", "GGCCAU", 5)});
  // Code 17 in the purpose singles out a promoter substitution; a coding one would carry code 1.
  const StreamKey key = find_key(g, [](const GenomeMutation& m) {
    return m.events.size() == 1 && m.events[0].kind == MutationKind::Substitution &&
           m.events[0].key.purpose == (PURPOSE ^ 17);
  });
  const GenomeMutation m = mutate(g, key);
  const MutationEvent& e = m.events[0];
  EXPECT_EQ(e.effect, MutationEffect::Neutral);
  EXPECT_EQ(e.gene_id, 5u);
  EXPECT_EQ(e.key, draw_key(key, e.position, 17));  // first gene: the plain keys
}

TEST(Mutate, ClassCodonToStopIsDisrupted) {
  // U C A (Ser, Defense) becomes U A A at base 4.
  const Genome g = genome_of({gene("AUG UCA AAA UAA", "", 5)});
  // Index 4 is the C of the second codon. Turning UCA into UAA puts a stop ahead of the AAA codon,
  // which truncates the protein.
  const StreamKey key = find_key(
      g, [](const GenomeMutation& m) { return only(m, MutationKind::Substitution, 4, Base::A); });
  const GenomeMutation m = mutate(g, key);
  EXPECT_EQ(m.events[0].effect, MutationEffect::Disrupted);
  EXPECT_EQ(m.events[0].before, bases("C"));
  EXPECT_EQ(m.genome.chromosome_sets[0][0].genes[0].coding, bases("AUG UAA AAA UAA"));
}

TEST(Mutate, ResidueOfAnotherSizeIsAltered) {
  const Genome g = genome_of({gene("AUG GCU AAA UAA", "", 5)});
  // Index 6 is the first base of AAA, so the codon becomes CAA. The protein keeps its length but
  // not its residues, which makes it Altered and not Disrupted.
  const StreamKey key = find_key(g, [](const GenomeMutation& m) {
    return only(m, MutationKind::Substitution, 6, Base::C);  // Lys -> Gln
  });
  EXPECT_EQ(mutate(g, key).events[0].effect, MutationEffect::Altered);
}

TEST(Mutate, SynonymousSubstitutionIsNeutral) {
  const Genome g = genome_of({gene("AUG GCU AAA UAA", "", 5)});
  const StreamKey key = find_key(g, [](const GenomeMutation& m) {
    return only(m, MutationKind::Substitution, 5, Base::C);  // G C U -> G C C, both Ala
  });
  const GenomeMutation m = mutate(g, key);
  EXPECT_EQ(m.events[0].effect, MutationEffect::Neutral);
  EXPECT_EQ(m.genome.chromosome_sets[0][0].genes[0].coding, bases("AUG GCC AAA UAA"));
}

TEST(Mutate, InversionOfTheMutatedCodingSequence) {
  const Genome g = genome_of({gene("AUG GCU AAA UAA", "GC", 5)});
  // With the inversion as the sole event, its before must equal the input coding sequence.
  const StreamKey key = find_key(g, [](const GenomeMutation& m) {
    return m.events.size() == 1 && m.events[0].kind == MutationKind::Inversion;
  });
  const GenomeMutation m = mutate(g, key);
  const MutationEvent& e = m.events[0];
  EXPECT_EQ(e.before, bases("AUG GCU AAA UAA"));
  // Plain reversal, with no complementing of bases: the last codon UAA comes first as AAU.
  EXPECT_EQ(e.after, bases("AAU AAA UCG GUA"));
  EXPECT_EQ(e.position, 0u);
  EXPECT_EQ(e.key, draw_key(key, 0, 0x30));
  EXPECT_EQ(e.effect, MutationEffect::Disrupted);  // no start codon any more
  EXPECT_LT(stream(key, 0, 0x30).below(1000), 2u);
}

TEST(Mutate, InversionOfAnEmptyCodingSequenceIsRecorded) {
  const Genome g = genome_of({gene("", "", 5)});
  // Further events are allowed, because a duplication may follow the inversion. Base events can't
  // occur, as there are no bases to draw for.
  const StreamKey key = find_key(g, [](const GenomeMutation& m) {
    return !m.events.empty() && m.events[0].kind == MutationKind::Inversion;
  });
  const GenomeMutation m = mutate(g, key);
  const MutationEvent& e = m.events[0];
  EXPECT_TRUE(e.before.empty());
  EXPECT_TRUE(e.after.empty());
  // Reversing nothing gives the same translation before and after.
  EXPECT_EQ(e.effect, MutationEffect::Neutral);
}

TEST(Mutate, DuplicateFollowsTheOriginalGenesAndIsNotMutated) {
  const Genome g = genome_of(
      {gene("AUG GCU AAA UAA", "GC", 5), gene("AUG CGU UAA", "A", 6), gene("AUG UUU UAA", "", 7)});
  const StreamKey key = find_key(g, [](const GenomeMutation& m) {
    return m.events.size() == 1 && m.events[0].kind == MutationKind::Duplication &&
           m.genome.chromosome_sets[0][0].genes.size() == 4 &&
           m.genome.chromosome_sets[0][0].genes[0].id == 5 &&
           m.events[0].after == bases("AUGGCUAAAUAA");
  });
  const GenomeMutation m = mutate(g, key);
  const auto& genes = m.genome.chromosome_sets[0][0].genes;
  const MutationEvent& e = m.events[0];
  EXPECT_EQ(genes[3].id, duplicate_gene_id(5, key));
  // A genome lives as long as its cell: no room is left over for genes.
  EXPECT_EQ(genes.capacity(), genes.size());
  EXPECT_EQ(genes[3].coding, g.chromosome_sets[0][0].genes[0].coding);
  EXPECT_EQ(genes[3].promoter, g.chromosome_sets[0][0].genes[0].promoter);
  EXPECT_EQ(e.gene_id, genes[3].id);
  EXPECT_TRUE(e.before.empty());
  EXPECT_EQ(e.position, 0u);
  EXPECT_EQ(e.effect, MutationEffect::Neutral);
  EXPECT_EQ(e.key, draw_key(key, 0, 0x21));
}

TEST(Mutate, DuplicateIdBuffer) {
  // Distinct bytes within each word make a swapped word or a wrong byte order change the hash. The
  // fourth word, 0x99, appears nowhere in the buffer.
  const StreamKey key{0x0102030405060708ULL, 0x1112131415161718ULL, 0x2122232425262728ULL, 0x99,
                      0xA1A2A3A4};
  const std::vector<std::uint8_t> buffer = {
      0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,  // gene id
      0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,  // k1
      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // k0
      0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,  // k1
      0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28,  // k2
      0xA1, 0xA2, 0xA3, 0x85,                          // purpose ^ 0x21
      0,    0,    0,    0,    0,    0,    0,    0};
  // Six 8-byte words plus the 4-byte purpose, whose last byte is 0xA4 ^ 0x21 = 0x85.
  ASSERT_EQ(buffer.size(), 52u);
  EXPECT_EQ(duplicate_gene_id(0xF1F2F3F4F5F6F7F8ULL, key),
            tavimor::hash::leading_u64(tavimor::hash::keccak256(buffer)));
  StreamKey other_fourth = key;
  other_fourth.k3 = 0;
  EXPECT_EQ(duplicate_gene_id(1, key), duplicate_gene_id(1, other_fourth));
}

TEST(Mutate, EventOrderWithinAGene) {
  // One gene with base events in both sequences, an inversion and a duplication.
  const Genome g = genome_of({Gene{random_bases(400, 8), random_bases(400, 9), 5}});
  std::optional<StreamKey> found;
  for (std::uint64_t k2 = 0; k2 < 50'000'000 && !found; ++k2) {
    const StreamKey key = key_for(k2);
    // Cheap gene-level draws first, then the base events.
    if (stream(key, 0, 0x30).below(1000) >= 2 || stream(key, 0, 0x20).below(1000) >= 5) continue;
    const GenomeMutation m = mutate(g, key);
    bool coding = false, promoter = false;
    for (const MutationEvent& e : m.events) {
      coding |= e.key.purpose == (PURPOSE ^ 1) || e.key.purpose == (PURPOSE ^ 2);
      promoter |= e.key.purpose == (PURPOSE ^ 17) || e.key.purpose == (PURPOSE ^ 18);
    }
    // Inversion, duplication and one base event in each sequence make four; a fifth gives at least
    // one sequence two base events whose order can be checked.
    if (coding && promoter && m.events.size() >= 5) found = key;
  }
  ASSERT_TRUE(found);
  const StreamKey key = *found;
  const GenomeMutation m = mutate(g, key);
  // Expected order as a number: coding 0, promoter 1, inversion 2, duplication 3. Kinds are tested
  // first, so the code comparison sees base events only, with coding codes below 16 and promoter
  // codes from 17.
  auto rank = [](const MutationEvent& e) {
    if (e.kind == MutationKind::Inversion) return 2;
    if (e.kind == MutationKind::Duplication) return 3;
    return (e.key.purpose ^ PURPOSE) < 16 ? 0 : 1;
  };
  for (std::size_t i = 1; i < m.events.size(); ++i) {
    const MutationEvent& a = m.events[i - 1];
    const MutationEvent& b = m.events[i];
    EXPECT_LE(rank(a), rank(b));
    if (rank(a) == rank(b) && rank(a) < 2) {
      // Equality is allowed because one base can have both a substitution and an indel.
      EXPECT_LE(a.position, b.position);
    }
  }
  // The base events share one effect; the duplicate copies the inverted sequence.
  const Gene& dup = m.genome.chromosome_sets[0][0].genes[1];
  EXPECT_EQ(dup.coding, m.genome.chromosome_sets[0][0].genes[0].coding);
  EXPECT_EQ(m.events.back().after, dup.coding);
  // The next to last event is the inversion. Its result matching the copy shows that the reversal
  // came before the duplication.
  EXPECT_EQ(m.events[m.events.size() - 2].after, dup.coding);
}

TEST(Mutate, CancellingBaseEventsAreDiscarded) {
  // On a run of A, inserting an A and deleting an A elsewhere gives back the
  // input: the gene's pending events are then dropped.
  const Sequence run(2000, Base::A);
  std::optional<StreamKey> found;
  for (std::uint64_t k2 = 0; k2 < 1'000'000 && !found; ++k2) {
    const auto m = mutate_sequence(run, key_for(k2), CODING_DRAWS);
    if (!m.events.empty() && m.bases == run) found = key_for(k2);
  }
  ASSERT_TRUE(found);
  // A single event can't restore the run: an indel changes the length and a substitution changes a
  // base.
  EXPECT_GE(mutate_sequence(run, *found, CODING_DRAWS).events.size(), 2u);
  // The empty promoter rules out promoter events, which would otherwise keep the gene's changes
  // from cancelling.
  const Genome g = genome_of({Gene{{}, run, 5}});
  const GenomeMutation m = mutate(g, *found);
  // Gene-level draws don't depend on the pending events, so an inversion or duplication may still
  // be listed.
  for (const MutationEvent& e : m.events) {
    EXPECT_TRUE(e.kind == MutationKind::Inversion || e.kind == MutationKind::Duplication);
  }
}

TEST(Mutate, MatchesTheReferenceOnManyKeys) {
  Genome multi;
  multi.chromosome_sets.resize(2);
  for (int s = 0; s < 2; ++s) {
    for (int c = 0; c < 2; ++c) {
      Chromosome chromosome;
      for (std::uint64_t j = 0; j < 3; ++j) {
        // Ids encode the place: set 1, chromosome 1, gene 2 gets 112. A gene taken from the wrong
        // place would show in the event's id.
        chromosome.genes.push_back(Gene{random_bases(30, 70 + j), random_bases(90, 80 + j),
                                        static_cast<std::uint64_t>(s * 100 + c * 10) + j});
      }
      multi.chromosome_sets[static_cast<std::size_t>(s)].push_back(chromosome);
    }
  }
  std::size_t events = 0;
  for (const Genome& g : {genesis_like(1), multi}) {
    for (std::uint64_t k2 = 0; k2 < 1500; ++k2) {
      const StreamKey key = key_for(k2, 3);
      const GenomeMutation m = mutate(g, key);
      const Reference r = reference_mutate(g, key);
      // Assertions stop at the first mismatch and print k2, which is enough to repeat the case.
      ASSERT_EQ(m.genome, r.genome) << k2;
      ASSERT_EQ(m.events, r.events) << k2;
      events += m.events.size();
    }
  }
  EXPECT_GT(events, 1000u);
}

TEST(Mutate, KeysCarryTheGeneCoordinate) {
  Genome g;
  g.chromosome_sets.resize(2);
  for (auto& set : g.chromosome_sets) {
    for (int c = 0; c < 2; ++c) {
      Chromosome chromosome;
      // Each id equals the gene's index in its chromosome, so an event's gene id can be checked
      // against the index bits of its key.
      for (std::uint64_t j = 0; j < 3; ++j)
        chromosome.genes.push_back(Gene{random_bases(200, j), random_bases(200, j + 9), j});
      set.push_back(chromosome);
    }
  }
  std::size_t checked = 0;
  for (std::uint64_t k2 = 0; k2 < 200; ++k2) {
    const GenomeMutation m = mutate(g, key_for(k2));
    std::uint64_t last = 0;
    for (const MutationEvent& e : m.events) {
      // Drops the base position and leaves set, chromosome and gene. Since the set holds the
      // highest bits, genome order is plain numeric order.
      const std::uint64_t gene_part = e.key.k3 & ~0xFFFFFFFFULL;
      EXPECT_GE(gene_part, last);  // events in genome order
      last = gene_part;
      // A duplication is compared with itself and so passes, because its id is a hash rather than
      // an index.
      EXPECT_EQ(e.gene_id,
                e.kind == MutationKind::Duplication ? e.gene_id : (gene_part >> 32) & 0xFFFF);
      EXPECT_LT(e.key.k3 >> 56, 2u);
      EXPECT_LT((e.key.k3 >> 48) & 0xFF, 2u);
      if (e.kind == MutationKind::Inversion || e.kind == MutationKind::Duplication) {
        // Gene-level draws use the bare coordinate, so the position bits stay zero.
        EXPECT_EQ(e.key.k3 & 0xFFFFFFFF, 0u);
      } else {
        EXPECT_EQ(e.key.k3 & 0xFFFFFFFF, e.position);
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 100u);
}

TEST(Mutate, GenesOfOneGenomeMutateIndependently) {
  // Twenty identical genes: with shared streams they would all change alike.
  const Gene same{random_bases(12, 1), random_bases(60, 2), 0};
  std::vector<Gene> genes(20, same);
  // Ids don't enter the draws for base events, inversions or duplications; only the coordinate
  // separates the genes.
  for (std::uint64_t j = 0; j < 20; ++j) genes[j].id = j;
  const Genome g = genome_of(genes);
  std::size_t keys_with_events = 0;
  std::size_t inversions = 0, duplications = 0;
  for (std::uint64_t k2 = 0; k2 < 2000; ++k2) {
    const GenomeMutation m = mutate(g, key_for(k2));
    if (m.events.empty()) continue;
    ++keys_with_events;
    std::size_t key_inversions = 0, key_duplications = 0;
    for (const MutationEvent& e : m.events) {
      if (e.kind == MutationKind::Inversion) ++key_inversions;
      if (e.kind == MutationKind::Duplication) ++key_duplications;
    }
    inversions += key_inversions;
    duplications += key_duplications;
    EXPECT_LT(key_inversions, 20u);
    EXPECT_LT(key_duplications, 20u);
    // Shared streams would hit every gene alike; here the events of one
    // key touch only a few of the twenty genes.
    std::size_t touched = 0;
    // Genes are told apart by the index bits of the key, which works for duplications too, whose
    // gene id belongs to the copy.
    for (std::size_t j = 0; j < 20; ++j) {
      const bool hit = std::any_of(m.events.begin(), m.events.end(), [&](const MutationEvent& e) {
        return ((e.key.k3 >> 32) & 0xFFFF) == j;
      });
      touched += hit;
    }
    EXPECT_LT(touched, 20u) << k2;
    EXPECT_GE(touched, 1u) << k2;
  }
  EXPECT_GT(keys_with_events, 100u);
  // 40000 gene draws: about 80 inversions and 200 duplications expected.
  EXPECT_GT(inversions, 40u);
  // The keys are fixed, so these counts are the same on every run. The wide bounds leave room for
  // another seed while catching a wrong rate.
  EXPECT_LT(inversions, 160u);
  EXPECT_GT(duplications, 120u);
  EXPECT_LT(duplications, 300u);
}

TEST(Mutate, TwoGenesDrawDifferentStreamsAtTheSamePosition) {
  const StreamKey key = key_for(0);
  // The generators themselves are compared, not their outputs, at positions 0 to 59 of two
  // neighbouring genes.
  for (std::uint32_t i = 0; i < 60; ++i) {
    EXPECT_NE(stream(key, coord(0, 0, 0) | i, 1), stream(key, coord(0, 0, 1) | i, 1));
  }
  // The same for gene-level draws, varying in turn the gene, the chromosome and the set.
  EXPECT_NE(stream(key, coord(0, 0, 0), 0x30), stream(key, coord(0, 0, 1), 0x30));
  EXPECT_NE(stream(key, coord(0, 0, 0), 0x20), stream(key, coord(0, 1, 0), 0x20));
  EXPECT_NE(stream(key, coord(0, 0, 0), 0x20), stream(key, coord(1, 0, 0), 0x20));
}

TEST(Mutate, DuplicatesStayInTheirChromosome) {
  Genome g;
  g.chromosome_sets = {{Chromosome{{gene("AUG GCU UAA", "", 1), gene("AUG GCU UAA", "", 2)}},
                        Chromosome{{gene("AUG CGU UAA", "", 3)}}}};
  // Requires the first gene of each chromosome to be the one copied. A copy put into the wrong
  // chromosome would spoil the sizes 3 and 2.
  const StreamKey key = find_key(g, [](const GenomeMutation& m) {
    return m.events.size() == 2 && m.events[0].kind == MutationKind::Duplication &&
           m.events[1].kind == MutationKind::Duplication && m.events[0].key.k3 == coord(0, 0, 0) &&
           m.events[1].key.k3 == coord(0, 1, 0) &&
           m.genome.chromosome_sets[0][0].genes.size() == 3 &&
           m.genome.chromosome_sets[0][1].genes.size() == 2;
  });
  const GenomeMutation m = mutate(g, key);
  // The id depends on the source id and the key alone, so the chromosome has no part in it.
  EXPECT_EQ(m.genome.chromosome_sets[0][0].genes[2].id, duplicate_gene_id(1, key));
  EXPECT_EQ(m.genome.chromosome_sets[0][1].genes[1].id, duplicate_gene_id(3, key));
  EXPECT_EQ(m.events[0].key.k3, coord(0, 0, 0));
  EXPECT_EQ(m.events[1].key.k3, coord(0, 1, 0));
}

}  // namespace
