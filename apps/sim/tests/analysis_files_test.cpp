// The series and phylogeny files of small hand-made worlds, byte for byte.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "phylogeny.hpp"
#include "series.hpp"
#include "tavimor/world/cell_stage.hpp"

namespace {

using namespace tavimor::world::cell_stage;
using tavimor::sim_runner::phylogeny_csv;
using tavimor::sim_runner::phylogeny_newick;
using tavimor::sim_runner::series_header;
using tavimor::sim_runner::series_row;
using tavimor::sim_runner::SeriesTally;

// The fields after the first `skip` of a series row, without the line end.
std::string row_tail(const std::string& row, int skip) {
  // Each turn moves past one comma, and the final 2 drops the CRLF. The row needs at least `skip`
  // commas: a failed find returns npos, and npos + 1 wraps back to 0.
  std::size_t at = 0;
  for (int i = 0; i < skip; ++i) at = row.find(',', at) + 1;
  return row.substr(at, row.size() - at - 2);
}

TEST(AnalysisFiles, SeriesRowsAreExactAndEmptyWhereNoCellLives) {
  CellWorld w(7, 3);
  w.tick = 2 * TICKS_PER_DAY + 5;
  const std::int32_t vision[] = {1, 2, 2};
  const std::uint8_t mode[] = {0, 2, 255};
  for (EntityId id = 0; id < 3; ++id) {
    w.cells.hot_of(id)->energy = vision[id] - (id == 0 ? 9 : 0);  // -8, 2, 2
    tavimor::genome::Phenotype& p = w.cells.hot_of(id)->phenotype;
    p.vision = vision[id];
    p.hearing = p.smell = p.speed = 0;
    p.mode = mode[id];
  }
  w.pilot_id = 1;
  w.pilot_intent.kind = PilotIntent::Kind::Idle;
  SeriesTally tally;
  tally.add({3, 1, 0});
  tally.add({1, 0, 4});

  const std::string header = series_header();
  EXPECT_EQ(header.substr(0, 45), "tick,day,population,species_founded,species_a");
  EXPECT_EQ(header.substr(header.size() - 39), "cilia,flagella,amoeboid,no_locomotion\r\n");
  const std::string row = series_row(w, tally);
  EXPECT_EQ(row.substr(0, row.find(",3,")), std::to_string(2 * TICKS_PER_DAY + 5) + ",2");
  // births, deaths, culls, pilot; energy -4/3 and vision 5/3, truncated toward zero.
  EXPECT_EQ(row_tail(row, 8), "4,1,4,1,-1.333,2,1.666,2,0.000,0,0.000,0,0.000,0,1,0,1,1");

  CellWorld empty(7, 0);
  const std::string none = series_row(empty, {});
  EXPECT_EQ(row_tail(none, 2), "0,0,0,0,1000,24,0,0,0,,,,,,,,,,,,0,0,0,0");
}

TEST(AnalysisFiles, PhylogenyCsvAndNewickDescribeTheSameForest) {
  CellWorld w(7, 0);
  w.ancestry = {
      {std::nullopt, 0, 1, 0}, {std::nullopt, 1, 1, 0}, {0, 2, 1, 5}, {2, 3, 2, 9}, {0, 4, 1, 7}};
  w.death_ticks = {0, 0, 8, 0, 12};
  tavimor::world::cell_stage::CellHot living;
  living.energy = 1;
  for (const EntityId alive : {0u, 3u})
    w.cells.insert(alive, living, {}, {});  // 1 is gone, when unknown
  EXPECT_EQ(phylogeny_csv(w),
            "id,ancestor_list,origin_time,destruction_time,species,generation\r\n"
            "0,[none],0,none,1,0\r\n"
            "1,[none],0,,1,0\r\n"
            "2,[0],5,8,1,1\r\n"
            "3,[2],9,none,2,2\r\n"
            "4,[0],7,12,1,1\r\n");
  EXPECT_EQ(phylogeny_newick(w), "(((c3:4)c2:5,c4:7)c0:0,c1:0);\n");

  w.ancestry = {};
  EXPECT_EQ(phylogeny_newick(w), ";\n");
  EXPECT_EQ(phylogeny_csv(w),
            "id,ancestor_list,origin_time,destruction_time,species,generation\r\n");
}

}  // namespace
