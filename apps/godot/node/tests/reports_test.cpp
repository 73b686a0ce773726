#include "tavimor/node/reports.hpp"

#include <gtest/gtest.h>
#include "case_name.hpp"

namespace tavimor::node {
namespace {

using genome::Phenotype;
using genome::ProteinClass;
using genome::TargetKind;
using genome::TargetTag;
using world::cell_stage::EntityId;

struct PhraseCase {
  TargetTag tag;
  const char* phrase;
};

// The same kind can have several phrases, chosen by the index. Body 6 and 7 give the phrases of 0
// and 1, so indices beyond the first few need an answer too. Movement 2 is spelled amoeboid here,
// unlike in cell_mode_name.
TEST(NodeDescribeTarget, GivesThePhraseOfEveryKind) {
  const PhraseCase cases[] = {
      {{TargetKind::Metabolism, 0}, "sugar metabolism"},
      {{TargetKind::Metabolism, 3}, "iron metabolism"},
      {{TargetKind::Metabolism, 5}, "light metabolism"},
      {{TargetKind::Sensing, 0}, "light-gradient sensing"},
      {{TargetKind::Sensing, 3}, "temperature sensing"},
      {{TargetKind::Body, 0}, "limbs/appendages"},
      {{TargetKind::Body, 1}, "body segments"},
      {{TargetKind::Body, 6}, "limbs/appendages"},
      {{TargetKind::Body, 7}, "body segments"},
      {{TargetKind::Movement, 0}, "movement (cilia)"},
      {{TargetKind::Movement, 2}, "movement (amoeboid)"},
      {{TargetKind::Coloration, 9}, "display / coloration"},
      {{TargetKind::ToxinDefense, 0}, "toxin defense"},
      {{TargetKind::Armor, 4}, "armor"},
  };
  for (const PhraseCase& c : cases) EXPECT_EQ(describe_target(c.tag), c.phrase);
}

GeneSummary summary(ProteinClass protein_class, std::initializer_list<TargetTag> targets,
                    std::int32_t expression, std::int8_t sign, bool truncated) {
  GeneSummary s;
  s.protein_class = protein_class;
  for (const TargetTag& t : targets) s.targets.push_back(t);
  s.expression = expression;
  s.sign = sign;
  s.truncated = truncated;
  return s;
}

struct GenesCase {
  const char* name;
  std::vector<GeneSummary> summaries;
  const char* json;
};

class NodeGenesJson : public ::testing::TestWithParam<GenesCase> {};

TEST_P(NodeGenesJson, WritesEveryByte) {
  EXPECT_EQ(genes_json(GetParam().summaries), GetParam().json);
}

// sign is reduced to its direction, so -3 is written as -1 and 5 as 1, while expression keeps its
// full signed value. An empty target list is still written as [], and a truncated gene may have no
// targets at all.
INSTANTIATE_TEST_SUITE_P(
    Node, NodeGenesJson,
    ::testing::Values(
        GenesCase{"no_genes", {}, "[]"},
        GenesCase{
            "enzyme",
            {summary(ProteinClass::Enzyme,
                     {{TargetKind::Metabolism, 0}, {TargetKind::Metabolism, 4}}, 731, 0, false)},
            R"([{"class":"Enzyme","class_hex":"#f2b84b","targets":["sugar metabolism","ammonia metabolism"],"expression":731,"sign":0,"truncated":false}])"},
        GenesCase{
            "negative_regulator",
            {summary(ProteinClass::Regulator, {}, -42, -3, false)},
            R"([{"class":"Regulator","class_hex":"#9aa5ad","targets":[],"expression":-42,"sign":-1,"truncated":false}])"},
        GenesCase{
            "truncated_without_targets_then_defense",
            {summary(ProteinClass::Structural, {}, 0, 0, true),
             summary(ProteinClass::Defense, {{TargetKind::Armor, 0}}, 1000, 5, false)},
            R"([{"class":"Structural","class_hex":"#7c93ff","targets":[],"expression":0,"sign":0,"truncated":true},)"
            R"({"class":"Defense","class_hex":"#e8677a","targets":["armor"],"expression":1000,"sign":1,"truncated":false}])"}),
    testing::CaseName{});

TEST(NodeAncestryJson, WritesTheChainFromTheCellBackToItsFounder) {
  // Each record starts with its parent, then id, species and birth tick. The order of the chain is
  // kept: cell 57 first, then its parent 4, whose empty parent marks the founder. The parent is
  // not written out, since the next entry already names it.
  const std::vector<AncestryRecord> chain = {{EntityId{4}, 57, 2, 8130}, {std::nullopt, 4, 1, 0}};
  EXPECT_EQ(ancestry_json(chain),
            R"([{"id":57,"species":2,"birth_tick":8130},{"id":4,"species":1,"birth_tick":0}])");
  const std::vector<AncestryRecord> founder = {{std::nullopt, 3, 1, 0}};
  EXPECT_EQ(ancestry_json(founder), R"([{"id":3,"species":1,"birth_tick":0}])");
  EXPECT_EQ(ancestry_json({}), "[]");
  // This is the largest 64-bit unsigned value. Passing the id through a signed integer would print
  // -1, and through a double would lose digits.
  const std::vector<AncestryRecord> large = {{std::nullopt, 18446744073709551615ULL, 0, 0}};
  EXPECT_EQ(ancestry_json(large), R"([{"id":18446744073709551615,"species":0,"birth_tick":0}])");
}

// These are the three values the summary cases vary; all other fields keep their defaults.
Phenotype phenotype(std::uint8_t mode, std::int32_t vision, std::int32_t smell) {
  Phenotype p;
  p.mode = mode;
  p.vision = vision;
  p.smell = smell;
  return p;
}

constexpr std::uint8_t CILIA = 0;
constexpr std::uint8_t FLAGELLA = 1;
constexpr std::uint8_t AMOEBOID = 2;
constexpr std::uint8_t NONE = genome::NO_LOCOMOTION_MODE;

// population is passed apart from the phenotypes because the two can disagree: zero alive gives an
// empty text even when a phenotype is stored, and two alive without phenotypes must give the
// lowest bands rather than divide by zero.
struct SummaryCase {
  const char* name;
  std::size_t population;
  std::vector<Phenotype> phenotypes;
  const char* text;
};

class NodeTraitsSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(NodeTraitsSummary, NamesTheModeAndBandsTheAverages) {
  std::vector<tavimor::world::cell_stage::CellHot> cells;
  for (const Phenotype& p : GetParam().phenotypes) {
    tavimor::world::cell_stage::CellHot cell;
    cell.phenotype = p;
    cells.push_back(cell);
  }
  EXPECT_EQ(traits_summary(GetParam().population, cells), GetParam().text);
}

// Averages below 50, including negative ones, fall in the lowest band; 50 to 299, 300 to 699 and
// 700 upward are the next three. In example, vision is (320 + 300 + 340) / 3 = 320, so clear,
// smell is 40, so none yet, and flagella leads with two of three. In truncated_average, (699 +
// 700) / 2 is 699, which stays keen.
INSTANTIATE_TEST_SUITE_P(
    Node, NodeTraitsSummary,
    ::testing::Values(SummaryCase{"nobody_alive", 0, {phenotype(CILIA, 900, 900)}, ""},
                      SummaryCase{
                          "example",
                          3,
                          {phenotype(FLAGELLA, 320, 40), phenotype(FLAGELLA, 300, 40),
                           phenotype(CILIA, 340, 40)},
                          "most common: flagella \xc2\xb7 clear vision \xc2\xb7 no smell yet"},
                      SummaryCase{"alive_without_phenotypes",
                                  2,
                                  {},
                                  "most common: none \xc2\xb7 blind \xc2\xb7 no smell yet"},
                      SummaryCase{"band_49",
                                  1,
                                  {phenotype(AMOEBOID, 49, 49)},
                                  "most common: amoeboid \xc2\xb7 blind \xc2\xb7 no smell yet"},
                      SummaryCase{"band_50",
                                  1,
                                  {phenotype(NONE, 50, 50)},
                                  "most common: none \xc2\xb7 dim vision \xc2\xb7 faint smell"},
                      SummaryCase{"band_299",
                                  1,
                                  {phenotype(CILIA, 299, 299)},
                                  "most common: cilia \xc2\xb7 dim vision \xc2\xb7 faint smell"},
                      SummaryCase{"band_300",
                                  1,
                                  {phenotype(CILIA, 300, 300)},
                                  "most common: cilia \xc2\xb7 clear vision \xc2\xb7 keen smell"},
                      SummaryCase{"band_699",
                                  1,
                                  {phenotype(CILIA, 699, 699)},
                                  "most common: cilia \xc2\xb7 clear vision \xc2\xb7 keen smell"},
                      SummaryCase{"band_700",
                                  1,
                                  {phenotype(CILIA, 700, 700)},
                                  "most common: cilia \xc2\xb7 sharp vision \xc2\xb7 sharp smell"},
                      SummaryCase{"negative_average",
                                  1,
                                  {phenotype(CILIA, -900, -1)},
                                  "most common: cilia \xc2\xb7 blind \xc2\xb7 no smell yet"},
                      // Truncating division: (50 + 49) / 2 is 49.
                      SummaryCase{"truncated_average",
                                  2,
                                  {phenotype(CILIA, 50, 699), phenotype(CILIA, 49, 700)},
                                  "most common: cilia \xc2\xb7 blind \xc2\xb7 keen smell"},
                      // Ties go to the earlier name: none, cilia, flagella, amoeboid.
                      SummaryCase{"tie",
                                  2,
                                  {phenotype(AMOEBOID, 0, 0), phenotype(FLAGELLA, 0, 0)},
                                  "most common: flagella \xc2\xb7 blind \xc2\xb7 no smell yet"}),
    testing::CaseName{});

// This name differs from the amoeboid used by traits_summary and describe_target, so the spellings
// can't be merged without changing one of these texts.
TEST(NodeCellModeName, SpellsTheThirdModeAmeboid) {
  EXPECT_EQ(cell_mode_name(CILIA), "cilia");
  EXPECT_EQ(cell_mode_name(FLAGELLA), "flagella");
  EXPECT_EQ(cell_mode_name(AMOEBOID), "ameboid");
  EXPECT_EQ(cell_mode_name(NONE), "none");
}

}  // namespace
}  // namespace tavimor::node
