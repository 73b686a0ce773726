/*
 * Keeps birth records in strictly rising id order, each packed into two 64-bit words without its
 * id. Ids are recovered from runs of consecutive ids, so appending either continues the last run
 * or opens a new one. Lookups by place and by id binary-search those runs, which works only while
 * ids keep rising.
 */
#include "tavimor/world/ancestry_log.hpp"

#include <algorithm>

#include "tavimor/domain/invariant.hpp"

namespace tavimor::world::cell_stage {

namespace {

constexpr std::uint64_t LOW_16 = 0xFFFF;
constexpr std::uint64_t LOW_24 = 0xFFFFFF;
constexpr std::uint64_t LOW_48 = (std::uint64_t{1} << 48) - 1;

}  // namespace

AncestryLog::AncestryLog(std::initializer_list<AncestryRecord> records) {
  for (const AncestryRecord& record : records) push_back(record);
}

bool AncestryLog::try_push_back(const AncestryRecord& record) {
  if (!empty() && record.id <= id_at(size() - 1)) return false;
  if (record.birth_tick >= TICK_LIMIT || record.species > ID_LIMIT) return false;
  if (record.parent && *record.parent >= ID_LIMIT) return false;
  // Stored as parent + 1 so that 0 can mean no parent; 70000 becomes 70001, split into low part
  // 4465 and high part 1.
  const std::uint64_t parent = record.parent ? *record.parent + 1 : 0;
  // Must come before the packed push, while size() is still the new record's place.
  if (runs_.empty() || record.id != id_at(size() - 1) + 1) runs_.push_back({size(), record.id});
  packed_.push_back(
      {record.birth_tick | (parent & LOW_16) << 48, (parent >> 16) | record.species << 24});
  return true;
}

void AncestryLog::push_back(const AncestryRecord& record) {
  if (!try_push_back(record)) {
    invariant_failed("birth log record out of order or beyond its field widths", __FILE__,
                     __LINE__);
  }
}

EntityId AncestryLog::id_at(std::size_t at) const {
  // Needs at < size(); the first run starts at place 0, so a run always precedes the bound.
  const auto run = std::upper_bound(runs_.begin(), runs_.end(), at,
                                    [](std::size_t i, const Run& r) { return i < r.first_at; }) -
                   1;
  return run->first_id + (at - run->first_at);
}

AncestryRecord AncestryLog::operator[](std::size_t at) const {
  const Packed& p = packed_[at];
  const std::uint64_t parent = (p[0] >> 48) | (p[1] & LOW_24) << 16;
  AncestryRecord record;
  if (parent != 0) record.parent = parent - 1;
  record.id = id_at(at);
  record.species = p[1] >> 24;
  record.birth_tick = p[0] & LOW_48;
  return record;
}

std::optional<AncestryRecord> AncestryLog::find(EntityId id) const {
  const std::optional<std::size_t> at = position_of(id);
  if (!at) return std::nullopt;
  return (*this)[*at];
}

std::optional<std::size_t> AncestryLog::position_of(EntityId id) const {
  const std::size_t after = position_after(id);
  if (after == 0 || id_at(after - 1) != id) return std::nullopt;
  return after - 1;
}

// Counts the records with ids up to this one. With ids 5, 6, 7, 10, id 6 gives 2, and 8, in the
// gap, gives 3.
std::size_t AncestryLog::position_after(EntityId id) const {
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), id,
                                      [](EntityId key, const Run& r) { return key < r.first_id; });
  if (after == runs_.begin()) return 0;
  const Run& run = *(after - 1);
  const std::size_t run_end = after == runs_.end() ? size() : after->first_at;
  const std::uint64_t offset = id - run.first_id;
  if (offset >= run_end - run.first_at) return run_end;
  return run.first_at + static_cast<std::size_t>(offset) + 1;
}

bool operator==(const AncestryLog& a, const AncestryLog& b) {
  // The packed words lack the ids, so whole records are compared too; equal packed sizes keep the
  // second range long enough.
  return a.packed_ == b.packed_ && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace tavimor::world::cell_stage
