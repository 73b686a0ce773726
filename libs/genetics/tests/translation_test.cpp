#include "tavimor/genetics/translation.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "tavimor/domain/hash.hpp"
#include "test_support.hpp"

namespace {

using namespace tavimor::genome;
using tavimor::genetics::amino_properties;
using tavimor::genetics::translate;
using tavimor::genetics::translate_codon;
using tavimor::genetics::testing::bases;
using tavimor::genetics::testing::gene;

AminoAcid codon(std::string_view text) {
  const Sequence s = bases(text);
  return translate_codon(s[0], s[1], s[2]);
}

Protein translated(std::string_view coding, std::uint64_t id = 7) {
  return translate(gene(coding, "", id));
}

TargetTag tag(TargetKind kind, std::uint8_t parameter = 0) { return {kind, parameter}; }

Protein empty_protein(std::uint64_t id) {
  Protein p;
  p.gene_id = id;
  return p;
}

// ---- the genetic code

TEST(TranslateCodon, StopsAndStart) {
  EXPECT_EQ(codon("UAA"), AminoAcid::Stop);
  EXPECT_EQ(codon("UAG"), AminoAcid::Stop);
  EXPECT_EQ(codon("UGA"), AminoAcid::Stop);
  EXPECT_EQ(codon("AUG"), AminoAcid::Met);
}

TEST(TranslateCodon, StandardCodeSamples) {
  const std::map<std::string, AminoAcid> samples = {
      {"GCU", AminoAcid::Ala}, {"GCC", AminoAcid::Ala}, {"AGA", AminoAcid::Arg},
      {"CGG", AminoAcid::Arg}, {"AAU", AminoAcid::Asn}, {"GAC", AminoAcid::Asp},
      {"UGU", AminoAcid::Cys}, {"CAG", AminoAcid::Gln}, {"GAA", AminoAcid::Glu},
      {"GGA", AminoAcid::Gly}, {"CAU", AminoAcid::His}, {"AUA", AminoAcid::Ile},
      {"UUA", AminoAcid::Leu}, {"CUC", AminoAcid::Leu}, {"AAA", AminoAcid::Lys},
      {"AAG", AminoAcid::Lys}, {"UUC", AminoAcid::Phe}, {"CCA", AminoAcid::Pro},
      {"AGC", AminoAcid::Ser}, {"UCG", AminoAcid::Ser}, {"ACU", AminoAcid::Thr},
      {"UGG", AminoAcid::Trp}, {"UAC", AminoAcid::Tyr}, {"GUG", AminoAcid::Val}};
  for (const auto& [text, amino] : samples) EXPECT_EQ(codon(text), amino) << text;
}

TEST(TranslateCodon, DegeneracyOfTheStandardCode) {
  std::array<int, 21> counts{};
  for (int b1 = 0; b1 < 4; ++b1)
    for (int b2 = 0; b2 < 4; ++b2)
      for (int b3 = 0; b3 < 4; ++b3)
        ++counts[static_cast<std::size_t>(
            translate_codon(static_cast<Base>(b1), static_cast<Base>(b2), static_cast<Base>(b3)))];
  // Ala Arg Asn Asp Cys Gln Glu Gly His Ile Leu Lys Met Phe Pro Ser Thr Trp Tyr Val Stop
  const std::array<int, 21> expected = {4, 6, 2, 2, 2, 2, 2, 4, 2, 3, 6,
                                        2, 1, 2, 4, 6, 4, 1, 2, 4, 3};
  EXPECT_EQ(counts, expected);
}

// ---- property table

TEST(AminoProperties, Rows) {
  EXPECT_EQ(amino_properties(AminoAcid::Arg).size_rank, 17);
  EXPECT_EQ(amino_properties(AminoAcid::Arg).charge, 1);
  EXPECT_EQ(amino_properties(AminoAcid::Asp).charge, -1);
  EXPECT_EQ(amino_properties(AminoAcid::Trp).size_rank, 20);
  EXPECT_EQ(amino_properties(AminoAcid::Ile).hydropathy, 4);
  EXPECT_EQ(amino_properties(AminoAcid::His).hydropathy, -3);
  int charged = 0;
  for (int a = 0; a < 20; ++a) charged += amino_properties(static_cast<AminoAcid>(a)).charge != 0;
  EXPECT_EQ(charged, 4);
}

// The line number as ".+": GoogleTest's own regex on Windows has no brackets.
TEST(AminoPropertiesDeathTest, StopIsAnInvariantStop) {
  EXPECT_DEATH(amino_properties(AminoAcid::Stop),
               "translation\\.cpp:.+: Stop has no property-table entry; callers must guard "
               "against it");
}

// ---- translate: the worked examples

TEST(Translate, StructuralWithOneCharged) {
  const Protein p = translated("AUG GCU AAA UAA");
  EXPECT_EQ(p.protein_class, ProteinClass::Structural);
  EXPECT_EQ(p.size, 800);
  EXPECT_EQ(p.stability, 1000);
  ASSERT_EQ(p.targets.size(), 2u);
  EXPECT_EQ(p.targets[0], tag(TargetKind::Body, 1));
  EXPECT_EQ(p.targets[1], tag(TargetKind::Body, 0));
  EXPECT_FALSE(p.truncated);
  EXPECT_EQ(p.sign, 0);
  EXPECT_EQ(p.motif, 0);
  EXPECT_EQ(p.expression, 0);
  EXPECT_EQ(p.gene_id, 7u);
}

TEST(Translate, RunningOffTheEndIsTruncatedOnly) {
  Protein terminated = translated("AUG GCU AAA UAA");
  Protein open = translated("AUG GCU AAA");
  EXPECT_TRUE(open.truncated);
  open.truncated = false;
  EXPECT_EQ(open, terminated);
}

TEST(Translate, TrailingPartialCodonIsIgnored) {
  EXPECT_EQ(translated("AUG GCU AAA UAA GC"), translated("AUG GCU AAA UAA"));
  EXPECT_EQ(translated("AUG GCU AAA GC"), translated("AUG GCU AAA"));
  EXPECT_TRUE(translated("AUG GCU AAA GC").truncated);
}

TEST(Translate, StopInClassPositionGivesTheEmptyProtein) {
  EXPECT_EQ(translated("AUG UAA GCU AAA UAA", 3), empty_protein(3));
}

TEST(Translate, EmptyChain) {
  const Protein p = translated("AUG GCU UAA");
  EXPECT_EQ(p.protein_class, ProteinClass::Structural);
  EXPECT_FALSE(p.truncated);
  EXPECT_EQ(p.size, 0);
  EXPECT_EQ(p.stability, 1000);
  EXPECT_TRUE(p.targets.empty());
}

TEST(Translate, NoStartOrTooShortGivesTheEmptyProtein) {
  EXPECT_EQ(translated("", 9), empty_protein(9));
  EXPECT_EQ(translated("AU", 9), empty_protein(9));
  EXPECT_EQ(translated("AUG", 9), empty_protein(9));
  EXPECT_EQ(translated("AUG GC", 9), empty_protein(9));
  EXPECT_EQ(translated("GUG GCU AAA UAA", 9), empty_protein(9));
  EXPECT_EQ(translated("UAUG GCU AAA UAA", 9), empty_protein(9));
  EXPECT_TRUE(empty_protein(9).truncated);
  EXPECT_EQ(empty_protein(9).protein_class, ProteinClass::Structural);
}

TEST(Translate, ClassCodons) {
  EXPECT_EQ(translated("AUG GCU UAA").protein_class, ProteinClass::Structural);  // Ala 0
  EXPECT_EQ(translated("AUG CAU UAA").protein_class, ProteinClass::Structural);  // His 8
  EXPECT_EQ(translated("AUG ACU UAA").protein_class, ProteinClass::Structural);  // Thr 16
  EXPECT_EQ(translated("AUG CGU UAA").protein_class, ProteinClass::Enzyme);      // Arg 1
  EXPECT_EQ(translated("AUG AAU UAA").protein_class, ProteinClass::Receptor);    // Asn 2
  EXPECT_EQ(translated("AUG GUU UAA").protein_class, ProteinClass::Motor);       // Val 19
  EXPECT_EQ(translated("AUG UGU UAA").protein_class, ProteinClass::Transport);   // Cys 4
  EXPECT_EQ(translated("AUG AUG UAA").protein_class, ProteinClass::Transport);   // Met 12
  EXPECT_EQ(translated("AUG UUU UAA").protein_class, ProteinClass::Pigment);     // Phe 13
  EXPECT_EQ(translated("AUG CAA UAA").protein_class, ProteinClass::Pigment);     // Gln 5
  EXPECT_EQ(translated("AUG GAA UAA").protein_class, ProteinClass::Regulator);   // Glu 6
  EXPECT_EQ(translated("AUG CCU UAA").protein_class, ProteinClass::Regulator);   // Pro 14
  EXPECT_EQ(translated("AUG UCU UAA").protein_class, ProteinClass::Defense);     // Ser 15
}

TEST(Translate, RegulatorWithEmptyChain) {
  const Protein p = translated("AUG GAA UAA");
  EXPECT_EQ(p.protein_class, ProteinClass::Regulator);
  EXPECT_TRUE(p.targets.empty());
  EXPECT_EQ(p.motif, 0);
  EXPECT_EQ(p.sign, 1);
  EXPECT_FALSE(p.truncated);
}

TEST(Translate, RegulatorMotifFromTheChainDigest) {
  const Protein p = translated("AUG GAA AAA UAA");
  EXPECT_EQ(p.protein_class, ProteinClass::Regulator);
  EXPECT_EQ(p.motif, 1);  // keccak256([11]) has byte 1 = 0x81
  EXPECT_EQ(p.sign, 1);
  EXPECT_TRUE(p.targets.empty());
  const std::uint8_t lys = 11;
  EXPECT_EQ(tavimor::hash::keccak256({&lys, 1})[1], 0x81);
}

TEST(Translate, RegulatorSignFollowsNetCharge) {
  // Asp Asp Lys: net -1.
  const Protein negative = translated("AUG CCU GAU GAC AAA UAA");
  EXPECT_EQ(negative.sign, -1);
  // Asp Lys: net 0 counts as an activator.
  EXPECT_EQ(translated("AUG CCU GAU AAA UAA").sign, 1);
  const std::array<std::uint8_t, 3> chain = {3, 3, 11};
  EXPECT_EQ(negative.motif, tavimor::hash::low_nibble_of_byte1(tavimor::hash::keccak256(chain)));
}

TEST(Translate, LongRegulatorChainHashesWholeChain) {
  // 300 Gly residues, then Lys, then stop: longer than any inline buffer.
  std::string coding = "AUG GAA";
  std::vector<std::uint8_t> chain;
  for (int i = 0; i < 300; ++i) {
    coding += " GGU";
    chain.push_back(7);
  }
  coding += " AAA UAA";
  chain.push_back(11);
  const Protein p = translated(coding);
  EXPECT_FALSE(p.truncated);
  EXPECT_EQ(p.motif, tavimor::hash::low_nibble_of_byte1(tavimor::hash::keccak256(chain)));
  EXPECT_EQ(p.size, 52);  // (300 * 1 + 16) * 1000 / (20 * 301) = 52.49
}

TEST(Translate, EnzymeWithoutChargedResidue) {
  const Protein p = translated("AUG CGU GGU GCU UAA");  // Arg class, chain Gly Ala
  EXPECT_EQ(p.protein_class, ProteinClass::Enzyme);
  ASSERT_EQ(p.targets.size(), 1u);
  EXPECT_EQ(p.targets[0], tag(TargetKind::Metabolism, 1));
  EXPECT_EQ(p.size, 75);
  EXPECT_EQ(p.stability, 920);
  EXPECT_EQ(p.sign, 0);
  EXPECT_EQ(p.motif, 0);
}

TEST(Translate, PigmentHasOneTargetEvenWithChargedResidues) {
  const Protein p = translated("AUG CAA AAA GAA UAA");  // Gln class, chain Lys Glu
  EXPECT_EQ(p.protein_class, ProteinClass::Pigment);
  ASSERT_EQ(p.targets.size(), 1u);
  EXPECT_EQ(p.targets[0].kind, TargetKind::Coloration);
}

TEST(Translate, ChargedResidueAnywhereAddsTheNextTag) {
  // Motor, chain Val Gly Asp: f = 19 -> flagella, charged -> amoeboid.
  const Protein motor = translated("AUG GUU GUU GGU GAU UAA");
  ASSERT_EQ(motor.targets.size(), 2u);
  EXPECT_EQ(motor.targets[0], tag(TargetKind::Movement, 1));
  EXPECT_EQ(motor.targets[1], tag(TargetKind::Movement, 2));
  // Defense, chain Gly Arg: ToxinDefense then Armor.
  const Protein defense = translated("AUG UCU GGU CGU UAA");
  ASSERT_EQ(defense.targets.size(), 2u);
  EXPECT_EQ(defense.targets[0].kind, TargetKind::Armor);  // f = 7: 7 mod 2 = 1
  EXPECT_EQ(defense.targets[1].kind, TargetKind::ToxinDefense);
  // Receptor, chain Trp (17 mod 4 = 1) and no charge: chemical-gradient only.
  const Protein receptor = translated("AUG AAU UGG UAA");
  ASSERT_EQ(receptor.targets.size(), 1u);
  EXPECT_EQ(receptor.targets[0], tag(TargetKind::Sensing, 1));
}

TEST(Translate, StabilityRoundsTheMeanAndTheDeviation) {
  // Structural chain Ile Gly Gly: hydropathy 4, 0, 0; mean round_div(4, 3) = 1;
  // D = 3 + 1 + 1 = 5; 80 * 5 / 3 = 133.3 -> 133; stability 867.
  // size = (14 + 1 + 1) * 1000 / 60 = 266.7 -> 267.
  const Protein p = translated("AUG GCU AUU GGU GGU UAA");
  EXPECT_EQ(p.stability, 867);
  EXPECT_EQ(p.size, 267);
  // Chain Ile Arg: hydropathy 4, -4; mean 0; D = 8; 80 * 8 / 2 = 320.
  EXPECT_EQ(translated("AUG GCU AUU CGU UAA").stability, 680);
}

}  // namespace
