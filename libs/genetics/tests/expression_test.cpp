#include "tavimor/genetics/expression.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "tavimor/genetics/translation.hpp"
#include "test_support.hpp"

namespace {

using namespace tavimor::genome;
using tavimor::genetics::base_expression;
using tavimor::genetics::binding_site;
using tavimor::genetics::develop;
using tavimor::genetics::DevelopmentSums;
using tavimor::genetics::express;
using tavimor::genetics::express_into;
using tavimor::genetics::folded_targets;
using tavimor::genetics::pattern_after_replace;
using tavimor::genetics::pattern_of;
using tavimor::genetics::read_gene;
using tavimor::genetics::reading_of;
using tavimor::genetics::regulated_protein;
using tavimor::genetics::Regulation;
using tavimor::genetics::regulation_of;
using tavimor::genetics::translate;
using tavimor::genetics::testing::bases;
using tavimor::genetics::testing::gene;
using tavimor::genetics::testing::genome_of;
using tavimor::genetics::testing::random_gene;

// The first promoter of `length` bases, in counting order, with the given
// binding site and base expression.
Sequence promoter_with(std::uint16_t site, std::int32_t expression, std::size_t length = 6) {
  // Two bits a base, so the default 6 bases give 1 << 12 = 4096 candidates. The shift is on a
  // 32-bit value, so length must stay below 16.
  std::uint32_t combos = 1u << (2 * length);
  for (std::uint32_t code = 0; code < combos; ++code) {
    Sequence s(length);
    // The first base sits in the lowest two bits and changes fastest: code 6, binary 0110, gives G
    // C A A A A.
    for (std::size_t i = 0; i < length; ++i) s[i] = static_cast<Base>((code >> (2 * i)) & 3);
    if (binding_site(s) == site && base_expression(s) == expression) return s;
  }
  // Six bases reach only levels in sixths: 0, 167, 333, 500, 667, 833 and 1000. Asking for another
  // one fails here, yet the test runs on with the empty promoter, whose site is 0 and level 500.
  ADD_FAILURE() << "no promoter with site " << site << " and expression " << expression;
  return {};
}

// Chains of mean size 800: an activator [Lys] and a repressor [Asp Trp Trp Tyr].
constexpr const char* ACTIVATOR = "AUG GAA AAA UAA";
// GAA is Glu, value 6, which makes the class Regulator. The size ranks 5 + 20 + 20 + 19 = 64 over
// 4 * 20 give 800, the same as 16 / 20 for the activator's Lys. Asp is the only charged residue,
// so the charge sum is -1 and the sign negative.
constexpr const char* REPRESSOR = "AUG GAA GAU UGG UGG UAC UAA";
constexpr const char* TARGET = "AUG GCU AAA UAA";  // Structural, terminated

Gene with_promoter(const char* coding, Sequence promoter, std::uint64_t id) {
  Gene g = gene(coding, "", id);
  g.promoter = std::move(promoter);
  return g;
}

// The motif is hashed from the chain alone: neither the promoter nor the presence of a stop codon
// changes it.
std::uint16_t motif_of(const char* coding) { return translate(gene(coding)).motif; }

// ---- promoters

TEST(BaseExpression, CgShareOfThePromoter) {
  EXPECT_EQ(base_expression(bases("GGCC")), 1000);
  EXPECT_EQ(base_expression(bases("AUAU")), 0);
  EXPECT_EQ(base_expression(bases("ACG")), 667);
  // With no bases to take a share of, the level is 500. The regulators with empty promoters below
  // rest on this: 800 * 500 / 1000 is a dose of 400.
  EXPECT_EQ(base_expression(bases("")), 500);
  EXPECT_EQ(base_expression(bases("AAAAAC")), 167);
}

TEST(BindingSite, FromThePromoterDigest) {
  EXPECT_EQ(binding_site(bases("ACGU")), 15);
  EXPECT_EQ(binding_site(bases("GGG")), 8);
  // An empty promoter has site 0, so regulators built with one stay at their base level as long as
  // no regulator beside them has motif 0.
  EXPECT_EQ(binding_site(bases("")), 0);
}

// ---- express

TEST(Express, WithoutRegulatorsEveryLevelIsItsBase) {
  // The third gene has no stop codon and the fourth has no bases at all; each still yields a
  // protein in its own place, with a level from its promoter.
  const Genome g = genome_of({gene(TARGET, "GGCC", 1), gene(TARGET, "AUAU", 2),
                              gene("AUG GCU AAA", "ACG", 3), gene("", "", 4)});
  const std::vector<Protein> proteins = express(g);
  ASSERT_EQ(proteins.size(), 4u);
  EXPECT_EQ(proteins[0].expression, 1000);
  EXPECT_EQ(proteins[1].expression, 0);
  EXPECT_EQ(proteins[2].expression, 667);
  EXPECT_EQ(proteins[3].expression, 500);
  // Expression is the one field that express adds to a translated protein, so it is copied over
  // and the rest must match translate exactly.
  for (std::size_t i = 0; i < 4; ++i) {
    Protein expected = translate(g.chromosome_sets[0][0].genes[i]);
    expected.expression = proteins[i].expression;
    EXPECT_EQ(proteins[i], expected);
  }
}

// The order is by set, then chromosome, then gene. The empty chromosome after ids 10 and 11 adds
// nothing and does not disturb the order.
TEST(Express, FollowsGenomeOrder) {
  Genome g;
  g.chromosome_sets = {{Chromosome{{gene(TARGET, "", 10), gene(TARGET, "", 11)}}, Chromosome{}},
                       {Chromosome{{gene(TARGET, "", 12)}}}};
  std::vector<std::uint64_t> ids;
  for (const Protein& p : express(g)) ids.push_back(p.gene_id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{10, 11, 12}));
  EXPECT_TRUE(express(Genome{}).empty());
}

// The doses of 400 expected below hold only while both sizes are 800, so a change in translation
// shows up here first.
TEST(Express, RegulatorTestGenesAreAsDescribed) {
  const Protein activator = translate(gene(ACTIVATOR));
  const Protein repressor = translate(gene(REPRESSOR));
  EXPECT_EQ(activator.protein_class, ProteinClass::Regulator);
  EXPECT_EQ(repressor.protein_class, ProteinClass::Regulator);
  EXPECT_EQ(activator.size, 800);
  EXPECT_EQ(repressor.size, 800);
  EXPECT_EQ(activator.sign, 1);
  EXPECT_EQ(repressor.sign, -1);
  EXPECT_FALSE(activator.truncated);
  EXPECT_FALSE(repressor.truncated);
}

// Levels after regulation: the target's, and that of the first regulator in the list.
struct Regulated {
  std::int32_t target;
  std::int32_t regulator;
};

// A regulator (empty promoter: base 500) and a target whose site matches its
// motif, with the given target base level.
Regulated regulate(const std::vector<const char*>& regulators, std::int32_t target_base,
                   const char* target_coding = TARGET) {
  // Only the first regulator's motif picks the target's site, so further regulators act on the
  // target only if they share that motif.
  const std::uint16_t motif = motif_of(regulators.front());
  std::vector<Gene> genes;
  genes.reserve(regulators.size() + 1);
  std::uint64_t id = 100;
  for (const char* r : regulators) genes.push_back(gene(r, "", id++));
  // The target goes last, after the regulators, because the return below reads it with back() and
  // the first regulator with front().
  genes.push_back(with_promoter(target_coding, promoter_with(motif, target_base), 1));
  const std::vector<Protein> proteins = express(genome_of(genes));
  return {proteins.back().expression, proteins.front().expression};
}

// The dose is 400: 1000 - 400 = 600, while 333 - 400 falls below zero and stops at 0. The
// repressor keeps its own 500, since its site 0 is not its motif.
TEST(Express, RepressorLowersByItsDose) {
  ASSERT_NE(motif_of(REPRESSOR), 0) << "an empty promoter (site 0) would self-regulate";
  EXPECT_EQ(regulate({REPRESSOR}, 1000).target, 600);
  EXPECT_EQ(regulate({REPRESSOR}, 333).target, 0);  // clamped
  EXPECT_EQ(regulate({REPRESSOR}, 1000).regulator, 500);
}

// 0 + 400 = 400, and 667 + 400 = 1067 is held at 1000.
TEST(Express, ActivatorRaisesByItsDose) {
  ASSERT_NE(motif_of(ACTIVATOR), 0);
  EXPECT_EQ(regulate({ACTIVATOR}, 0).target, 400);
  EXPECT_EQ(regulate({ACTIVATOR}, 667).target, 1000);  // clamped
}

// Doses add before the level is set: two of 400 raise 0 to 800 or lower 1000 to 200.
TEST(Express, RegulatorsWithTheSameMotifAddUp) {
  EXPECT_EQ(regulate({ACTIVATOR, ACTIVATOR}, 0).target, 800);
  EXPECT_EQ(regulate({REPRESSOR, REPRESSOR}, 1000).target, 200);
}

TEST(Express, OppositeRegulatorsCancel) {
  // [Asp Tyr Trp Trp]: a repressor of size 800 whose motif is the activator's.
  const char* repressor_on_activator_site = "AUG GAA GAU UAC UGG UGG UAA";
  // These motifs come from a digest and cannot be seen from the codons. Reordering a chain keeps
  // its size and charge but can change its motif, so the premises are asserted before the levels.
  ASSERT_EQ(motif_of(ACTIVATOR), 1);
  ASSERT_EQ(motif_of(REPRESSOR), 9);
  ASSERT_EQ(motif_of(repressor_on_activator_site), 1);
  ASSERT_EQ(translate(gene(repressor_on_activator_site)).sign, -1);
  EXPECT_EQ(regulate({ACTIVATOR, repressor_on_activator_site}, 500).target, 500);
  // Each regulator acts on its own site only.
  const Genome g = genome_of({gene(ACTIVATOR, "", 1), gene(REPRESSOR, "", 2),
                              with_promoter(TARGET, promoter_with(1, 500), 3),
                              with_promoter(TARGET, promoter_with(9, 500), 4)});
  const std::vector<Protein> p = express(g);
  EXPECT_EQ(p[2].expression, 900);
  EXPECT_EQ(p[3].expression, 100);
}

// The remainder keeps the neighbouring site within 0 to 15. On a matching site the target would
// rise from 500 to 900.
TEST(Express, NonMatchingSiteIsUntouched) {
  const std::uint16_t motif = motif_of(ACTIVATOR);
  const Genome g = genome_of(
      {gene(ACTIVATOR, "", 1),
       with_promoter(TARGET, promoter_with(static_cast<std::uint16_t>((motif + 1) % 16), 500), 2)});
  EXPECT_EQ(express(g)[1].expression, 500);
}

// The chain, and so the motif, is the activator's own; the missing stop codon is the only
// difference. If truncated regulators acted, the target would rise from 0 to 400.
TEST(Express, TruncatedRegulatorRegulatesNothing) {
  const char* open_activator = "AUG GAA AAA";  // no stop codon
  ASSERT_TRUE(translate(gene(open_activator)).truncated);
  const std::uint16_t motif = translate(gene(open_activator)).motif;
  EXPECT_EQ(regulate({open_activator}, 0).target, 0);
  EXPECT_EQ(motif, motif_of(ACTIVATOR));
}

// Both targets carry the matching site and would reach 900 if terminated. The first lacks a stop
// codon; the second is too short to pass the start check and yields the empty protein.
TEST(Express, TruncatedTargetKeepsItsBaseLevel) {
  EXPECT_EQ(regulate({ACTIVATOR}, 500, "AUG GCU AAA").target, 500);
  EXPECT_EQ(regulate({ACTIVATOR}, 500, "GCU").target, 500);
}

// Doses are taken from base levels, so one pass settles all levels, whatever the order of genes.
// With feedback, a lone activator at 900 would dose itself 720 and end at 1000 instead of 900.
TEST(Express, RegulatorMayRegulateItselfFromItsBaseLevel) {
  const std::uint16_t motif = motif_of(ACTIVATOR);
  // Two activators on the activator's own site: each sees both base levels.
  const Sequence own = promoter_with(motif, 500);
  const Genome g = genome_of({with_promoter(ACTIVATOR, own, 1), with_promoter(ACTIVATOR, own, 2)});
  const std::vector<Protein> p = express(g);
  EXPECT_EQ(p[0].expression, 1000);  // 500 + 400 + 400, clamped
  EXPECT_EQ(p[1].expression, 1000);
  // One activator alone: 500 + mul_q(800, 500) = 900; its raised level does not feed back.
  EXPECT_EQ(express(genome_of({with_promoter(ACTIVATOR, own, 1)}))[0].expression, 900);
}

TEST(Express, IntoReusesTheBuffer) {
  const Genome g = genome_of({gene(ACTIVATOR, "", 1), gene(TARGET, "ACGU", 2)});
  // The buffer starts longer than the two genes need: comparing whole vectors also checks that the
  // three surplus entries are gone.
  std::vector<Protein> buffer(5);
  express_into(g, buffer);
  EXPECT_EQ(buffer, express(g));
}

// ---- develop

Protein made(const std::vector<TargetTag>& targets, std::int32_t size = 500,
             std::int32_t stability = 1000, std::int32_t expression = 1000, std::uint64_t id = 1) {
  // Dose is size times stability times expression, in thousandths. With the defaults of 1000 for
  // the last two it equals the size, so the tests below can read sizes as doses.
  Protein p;
  for (const TargetTag& t : targets) p.targets.push_back(t);
  p.gene_id = id;
  p.size = size;
  p.stability = stability;
  p.expression = expression;
  p.truncated = false;
  return p;
}

// The parameter of a Movement tag is also the number that the phenotype reports as its mode.
constexpr TargetTag CILIA{TargetKind::Movement, 0};
constexpr TargetTag FLAGELLA{TargetKind::Movement, 1};
constexpr TargetTag AMOEBOID{TargetKind::Movement, 2};

// Mode 255 stands for no movement, and the metabolic shortfall starts at its full 100. The default
// Phenotype equals this result, so later tests compare with it to show that nothing was counted.
TEST(Develop, NoProteins) {
  const Phenotype ph = develop({});
  EXPECT_EQ(ph.metabolic_shortfall, 100u);
  EXPECT_EQ(ph.symmetry, 2);
  EXPECT_EQ(ph.mode, 255);
  EXPECT_EQ(ph.speed, 0);
  EXPECT_EQ(ph.body, 0);
  EXPECT_EQ(ph.pigment, 0);
  EXPECT_EQ(ph.pattern_seed, 0);
  EXPECT_EQ(ph.organelles, 0);
  EXPECT_EQ(ph.limbs, 0);
  EXPECT_EQ(ph, Phenotype{});
}

TEST(Develop, DoseAndSpeedWithCilia) {
  const std::vector<Protein> p = {made({CILIA}), made({CILIA})};
  const Phenotype ph = develop(p);
  EXPECT_EQ(ph.speed, 1000);
  EXPECT_EQ(ph.mode, 0);
  // Dose rounds at each step: 0.5 * 0.5 = 250, then 250 * 0.5 = 125.
  const std::vector<Protein> half = {made({CILIA}, 500, 500, 500)};
  EXPECT_EQ(develop(half).speed, 125);
}

// Modes compete by summed dose, and on equal sums the higher number wins. In the longer lists a
// mode named twice has 1000 against 500, so it wins from any position.
TEST(Develop, ModeTiesGoToTheLaterMode) {
  auto mode = [](std::vector<Protein> p) { return develop(p).mode; };
  EXPECT_EQ(mode({made({CILIA}), made({FLAGELLA})}), 1);
  EXPECT_EQ(mode({made({FLAGELLA}), made({AMOEBOID})}), 2);
  EXPECT_EQ(mode({made({CILIA}), made({AMOEBOID})}), 2);
  EXPECT_EQ(mode({made({CILIA}), made({CILIA}), made({FLAGELLA}), made({AMOEBOID})}), 0);
  EXPECT_EQ(mode({made({CILIA}), made({FLAGELLA}), made({FLAGELLA}), made({AMOEBOID})}), 1);
  EXPECT_EQ(mode({made({CILIA}, 0)}), 255);  // a zero dose counts nothing
  EXPECT_EQ(mode({made({{TargetKind::Coloration, 0}})}), 255);
}

// Two doses of 2147483647 would wrap to -2 in 32 bits, which would lose both the speed and the
// mode.
TEST(Develop, MovementSumsSaturateRatherThanWrap) {
  constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
  const std::vector<Protein> p = {made({CILIA}, big, 1000, 1000), made({CILIA}, big, 1000, 1000)};
  const Phenotype ph = develop(p);
  EXPECT_EQ(ph.speed, 1000);
  EXPECT_EQ(ph.mode, 0);
}

TEST(Develop, TargetsEffects) {
  const std::vector<Protein> p = {
      made({{TargetKind::Metabolism, 0}, {TargetKind::Metabolism, 5}}, 300),  // 300 twice
      made({{TargetKind::Sensing, 0}}, 100),
      made({{TargetKind::Sensing, 1}}, 200),
      made({{TargetKind::Sensing, 2}}, 300),
      made({{TargetKind::Sensing, 3}}, 400),
      made({{TargetKind::Body, 0}, {TargetKind::Body, 1}}, 100),
      made({{TargetKind::Body, 7}}, 100),  // a parameter other than 0 is a segment
      made({{TargetKind::Coloration, 0}}, 700),
      made({{TargetKind::ToxinDefense, 0}, {TargetKind::Armor, 0}}, 900),
  };
  // A protein with two tags gives its full dose to each. Body therefore gets 100 three times, and
  // parameters 0, 1 and 7 count as one limb and two organelles. The defence tags leave none of the
  // fields checked here changed.
  const Phenotype ph = develop(p);
  EXPECT_EQ(ph.metabolic_shortfall, 40u);  // 100 - 600 / 10
  EXPECT_EQ(ph.vision, 100);
  EXPECT_EQ(ph.smell, 200);
  EXPECT_EQ(ph.hearing, 300);
  EXPECT_EQ(ph.temperature_sense, 400);
  EXPECT_EQ(ph.body, 300);
  EXPECT_EQ(ph.limbs, 1);
  EXPECT_EQ(ph.organelles, 2);
  EXPECT_EQ(ph.pigment, 700);
  EXPECT_EQ(ph.speed, 0);
  EXPECT_EQ(ph.mode, 255);
  EXPECT_EQ(ph.symmetry, 2);
}

// The metabolic sum of 2000 would take 200 from a shortfall of 100; the unsigned result must stop
// at 0 and not wrap.
TEST(Develop, AccumulatorsClampAtOne) {
  const std::vector<Protein> p = {
      made({{TargetKind::Metabolism, 1}}, 1000), made({{TargetKind::Metabolism, 2}}, 1000),
      made({{TargetKind::Coloration, 0}}, 800), made({{TargetKind::Coloration, 0}}, 800)};
  const Phenotype ph = develop(p);
  EXPECT_EQ(ph.metabolic_shortfall, 0u);
  EXPECT_EQ(ph.pigment, 1000);
}

// 19 / 10 is cut to 1, where rounding to nearest would give 2 and a shortfall of 98.
TEST(Develop, MetabolicShortfallTruncates) {
  const std::vector<Protein> p = {made({{TargetKind::Metabolism, 1}}, 19)};  // 100 - 1
  EXPECT_EQ(develop(p).metabolic_shortfall, 99u);
}

// Equality with the default also covers the pattern seed: a skipped protein must not be folded in,
// even though its id and size are not zero.
TEST(Develop, SkipsTruncatedAndTargetlessProteins) {
  Protein truncated = made({CILIA});
  truncated.truncated = true;
  Protein regulator = made({});
  regulator.protein_class = ProteinClass::Regulator;
  regulator.motif = 5;
  regulator.sign = -1;
  const std::vector<Protein> p = {truncated, regulator};
  EXPECT_EQ(develop(p), Phenotype{});
}

TEST(Develop, BodyCountsSaturate) {
  // One protein more than a 16-bit count can hold; a wrapping counter would end at 0.
  std::vector<Protein> p(65536, made({{TargetKind::Body, 0}, {TargetKind::Body, 1}}, 1));
  const Phenotype ph = develop(p);
  EXPECT_EQ(ph.limbs, 65535);
  EXPECT_EQ(ph.organelles, 65535);
}

TEST(Develop, PatternSeedFoldsEveryVisitedTarget) {
  const std::uint64_t id_a = 0x0123456789ABCDEFULL;
  const std::uint64_t id_b = 0xFFFFFFFF00000001ULL;
  Protein skipped = made({CILIA}, 999, 1000, 1000, 77);
  skipped.truncated = true;
  // The first protein has expression 0 and still folds once for each of its two targets, because
  // the fold takes id and size but not dose. The truncated protein and the one without targets add
  // no step.
  const std::vector<Protein> p = {
      made({{TargetKind::Body, 1}, {TargetKind::Body, 0}}, 800, 1000, 0, id_a), skipped,
      made({}, 300, 1000, 1000, 99), made({{TargetKind::Armor, 0}}, 75, 920, 1000, id_b)};
  std::uint32_t expected = 0;
  // The upper half of the id is mixed into the lower, then the size is added modulo 2^32: for
  // id_b, 0xFFFFFFFE + 75 wraps to 73.
  const auto fold_a = static_cast<std::uint32_t>(id_a ^ (id_a >> 32)) + 800u;
  const auto fold_b = static_cast<std::uint32_t>(id_b ^ (id_b >> 32)) + 75u;
  expected = expected * 31u + fold_a;
  expected = expected * 31u + fold_a;
  expected = expected * 31u + fold_b;
  EXPECT_EQ(develop(p).pattern_seed, static_cast<std::int32_t>(expected));
  EXPECT_NE(develop(p).pattern_seed, 0);
  // 0x89ABCDEF ^ 0x01234567 = 0x88888888, plus 800, twice folded, then b's.
  EXPECT_EQ(fold_a, 0x88888888u + 800u);
  EXPECT_EQ(fold_b, 0xFFFFFFFEu + 75u);
}

TEST(Develop, OfExpressedGenome) {
  // Motor chain [Val]: f = 19 -> flagella; size 500, stability 1000, promoter
  // G C -> expression 1000: dose 500.
  const Genome g = genome_of({gene("AUG GUU GUU UAA", "GC", 1)});
  // The target index is 19 mod 3 = 1, which is flagella; Val is uncharged, so no second target is
  // added.
  const std::vector<Protein> p = express(g);
  ASSERT_EQ(p[0].size, 500);
  const Phenotype ph = develop(p);
  EXPECT_EQ(ph.speed, 500);
  EXPECT_EQ(ph.mode, 1);
}

// ---- kept sums

DevelopmentSums sums_of(const Genome& g) {
  const Regulation regulation = regulation_of(g);
  DevelopmentSums sums;
  for (const SharedGene& gene : genome_genes(g)) sums.add(regulated_protein(gene, regulation));
  return sums;
}

// Random genomes of 1 to 60 genes, a quarter of them regulators or more.
std::vector<Gene> random_genes(tavimor::rng::Pcg32& stream) {
  std::vector<Gene> genes;
  // At least one gene, so a caller may draw an index below the count.
  const std::uint32_t count = 1 + stream.below(60);
  for (std::uint32_t i = 0; i < count; ++i) genes.push_back(random_gene(stream, stream.next_u32()));
  return genes;
}

TEST(DevelopmentSums, GiveWhatDevelopGivesForReadGenes) {
  tavimor::rng::Pcg32 stream = tavimor::rng::split(7, {1, 2, 3, 4, 5});
  for (int round = 0; round < 300; ++round) {
    const std::vector<Gene> genes = random_genes(stream);
    const Genome g = genome_of(genes);
    // The readings a genome keeps are its genes read on their own.
    for (std::size_t k = 0; k < genes.size(); ++k) {
      ASSERT_EQ(reading_of(*genome_genes(g).at(k)), read_gene(genes[k])) << round << ' ' << k;
    }
    EXPECT_EQ(sums_of(g).phenotype(pattern_of(g)), develop(express(g))) << round;
  }
}

// One gene replaced, as a gene exchange does, the others shared with the
// genome before: the regulation mended by taking the old reading out and
// putting the new one in is the regulation summed afresh, and where it is
// unchanged so are the development sums mended by the old and new proteins
// alone.
TEST(DevelopmentSums, OneGeneReplacedMendsAsSummingAfresh) {
  tavimor::rng::Pcg32 stream = tavimor::rng::split(8, {1, 2, 3, 4, 5});
  std::size_t mended = 0;
  for (int round = 0; round < 600; ++round) {
    const std::vector<Gene> genes = random_genes(stream);
    const Genome before_genome = genome_of(genes);
    const Regulation before = regulation_of(before_genome);
    DevelopmentSums sums = sums_of(before_genome);
    const std::size_t k = stream.below(static_cast<std::uint32_t>(genes.size()));
    const SharedGene& outgoing_gene = *genome_genes(before_genome).at(k);
    const GeneReading& outgoing = reading_of(outgoing_gene);
    const std::uint32_t pattern = pattern_of(before_genome);
    // Half the time the same gene id, as between relatives.
    Genome g = before_genome;
    g.chromosome_sets[0][0].genes.put(
        k, share_gene(random_gene(stream, stream.below(2) == 0 ? genes[k].id : stream.next_u32())));
    const SharedGene& incoming_gene = *genome_genes(g).at(k);
    const GeneReading& incoming = reading_of(incoming_gene);
    std::vector<std::uint8_t> targets;
    for (const SharedGene& gene : genome_genes(g)) {
      targets.push_back(folded_targets(reading_of(gene)));
    }
    EXPECT_EQ(pattern_after_replace(g, k, outgoing_gene, pattern, targets), pattern_of(g)) << round;
    Regulation after = before;
    after.add(outgoing, -1);
    after.add(incoming);
    ASSERT_EQ(after, regulation_of(g)) << round;
    if (!(after == before)) continue;
    ++mended;
    sums.add(regulated_protein(outgoing_gene, before), -1);
    sums.add(regulated_protein(incoming_gene, after));
    EXPECT_EQ(sums, sums_of(g)) << round;
    EXPECT_EQ(sums.phenotype(pattern_of(g)), develop(express(g))) << round;
  }
  EXPECT_GT(mended, 100u);
}

}  // namespace
