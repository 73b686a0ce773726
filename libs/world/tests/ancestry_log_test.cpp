// The compact birth log gives back exactly what was appended, finds records
// across skipped ids, and refuses what it cannot hold instead of wrapping.

#include "tavimor/world/ancestry_log.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using tavimor::world::cell_stage::AncestryLog;
using tavimor::world::cell_stage::AncestryRecord;

// The limits are not alike: a tick and a parent must stay below theirs, while a species may equal
// ID_LIMIT.
constexpr std::uint64_t MAX_TICK = AncestryLog::TICK_LIMIT - 1;
constexpr std::uint64_t MAX_SPECIES = AncestryLog::ID_LIMIT;
constexpr std::uint64_t MAX_PARENT = AncestryLog::ID_LIMIT - 1;

TEST(AncestryLog, RecordsComeBackFieldForFieldAtTheirWidestAndAcrossSkippedIds) {
  // The fields are parent, id, species and tick. Ids jump from 3 to 9 and from 10 to beyond 40
  // bits, and record 3 names a parent far above its own id, so a parent need not be an earlier
  // record.
  const std::vector<AncestryRecord> records = {{std::nullopt, 0, 0, 0},
                                               {std::nullopt, 1, MAX_SPECIES, MAX_TICK},
                                               {0, 2, 1, 3},
                                               {MAX_PARENT, 3, 0xABCDE12345, 0x123456789ABC},
                                               {1, 9, 7, 9},
                                               {9, 10, 7, 10},
                                               {3, MAX_PARENT + 5, 2, 11}};
  AncestryLog log;
  for (const AncestryRecord& r : records) ASSERT_TRUE(log.try_push_back(r)) << r.id;
  EXPECT_EQ(log.size(), records.size());
  EXPECT_EQ(std::vector<AncestryRecord>(log.begin(), log.end()), records);
  EXPECT_EQ(log.back(), records.back());
  EXPECT_EQ(log.bytes_per_record(), 16u);
  for (const AncestryRecord& r : records) EXPECT_EQ(log.find(r.id), r);
  // Ids 4 and 8 are the two ends of the first gap, and 11 opens the last one.
  for (const std::uint64_t missing : {4u, 8u, 11u}) EXPECT_EQ(log.find(missing), std::nullopt);
  EXPECT_EQ(log.find(UINT64_MAX), std::nullopt);
  // The result is the index of the first record with a greater id. Ids 0 to 3 fill places 0 to 3,
  // so both 3 and the absent 5 lead to id 9 at place 4; past the last id it is the size.
  EXPECT_EQ(log.position_after(3), 4u);
  EXPECT_EQ(log.position_after(5), 4u);
  EXPECT_EQ(log.position_after(9), 5u);
  EXPECT_EQ(log.position_after(UINT64_MAX), log.size());
}

TEST(AncestryLog, RefusesRecordsOutOfOrderOrBeyondTheirWidthsAndKeepsWhatItHad) {
  AncestryLog log{{std::nullopt, 5, 1, 0}};
  // Kept to show that a refusal leaves the whole log as it was, not just its size.
  const AncestryLog before = log;
  for (const AncestryRecord& r :
       std::vector<AncestryRecord>{{std::nullopt, 5, 1, 0},                // id not above the last
                                   {std::nullopt, 4, 1, 0},                // id below the last
                                   {std::nullopt, 6, 1, MAX_TICK + 1},     // tick past 48 bits
                                   {std::nullopt, 6, MAX_SPECIES + 1, 0},  // species past 40 bits
                                   {MAX_PARENT + 1, 6, 1, 0}}) {           // parent past 40 bits
    EXPECT_FALSE(log.try_push_back(r)) << r.id;
  }
  EXPECT_EQ(log, before);
  // Where `try_push_back` returns false, `push_back` ends the process with a message naming the
  // field widths.
  EXPECT_DEATH(log.push_back({std::nullopt, 6, 1, MAX_TICK + 1}), "field widths");
}

}  // namespace
