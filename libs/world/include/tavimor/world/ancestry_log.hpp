#pragma once
// The birth log: one record per cell ever created, kept for the world's whole
// life, so it must stay small. Ids run consecutively (every spawned id gets a
// record, in id order), so a record's id is its position plus the first id of
// its run and is not stored; the rest packs into 16 bytes: the birth tick in
// 48 bits (2^48 ticks are 2000 years of game time), the parent and the
// species in 40 bits each (2^40 records would need 16 TB). A record that does
// not fit, or whose id is not above the last one, is refused, never wrapped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <vector>

#include "tavimor/sim_core/component_store.hpp"

namespace tavimor::world::cell_stage {

using sim::EntityId;

struct AncestryRecord {
  std::optional<EntityId> parent;
  EntityId id = 0;
  std::uint64_t species = 0;
  std::uint64_t birth_tick = 0;
  friend constexpr bool operator==(const AncestryRecord&, const AncestryRecord&) = default;
};

class AncestryLog {
 public:
  static constexpr std::uint64_t TICK_LIMIT = std::uint64_t{1} << 48;
  static constexpr std::uint64_t ID_LIMIT = (std::uint64_t{1} << 40) - 1;  // also species

  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = AncestryRecord;
    using difference_type = std::ptrdiff_t;
    using reference = AncestryRecord;
    using pointer = void;
    Iterator() = default;
    Iterator(const AncestryLog* log, std::size_t at) : log_(log), at_(at) {}
    AncestryRecord operator*() const { return (*log_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    const AncestryLog* log_ = nullptr;
    std::size_t at_ = 0;
  };

  AncestryLog() = default;
  // Stops the program on a record that push_back would refuse.
  AncestryLog(std::initializer_list<AncestryRecord> records);

  // Appends the record, or returns false and changes nothing when its id is
  // not above the last record's or a field is beyond its width.
  [[nodiscard]] bool try_push_back(const AncestryRecord& record);
  // The world's own appends, which always fit: a refusal stops the program.
  void push_back(const AncestryRecord& record);

  [[nodiscard]] std::size_t size() const { return packed_.size(); }
  [[nodiscard]] bool empty() const { return packed_.empty(); }
  [[nodiscard]] AncestryRecord operator[](std::size_t at) const;
  [[nodiscard]] AncestryRecord back() const { return (*this)[size() - 1]; }
  [[nodiscard]] Iterator begin() const { return {this, 0}; }
  [[nodiscard]] Iterator end() const { return {this, size()}; }

  // The record of an id, and its position, in time independent of the log's length.
  [[nodiscard]] std::optional<AncestryRecord> find(EntityId id) const;
  [[nodiscard]] std::optional<std::size_t> position_of(EntityId id) const;
  // The position of the first record whose id is above the given one.
  [[nodiscard]] std::size_t position_after(EntityId id) const;

  [[nodiscard]] std::size_t bytes_per_record() const { return sizeof(Packed); }

  friend bool operator==(const AncestryLog& a, const AncestryLog& b);

 private:
  // Low word: birth tick, then the low 16 bits of parent + 1 (0: none).
  // High word: the upper 24 bits of parent + 1, then the species.
  using Packed = std::array<std::uint64_t, 2>;

  // Records from `first_at` on have consecutive ids from `first_id`; a new run
  // starts only where ids skip (hand-built logs).
  struct Run {
    std::size_t first_at = 0;
    EntityId first_id = 0;
  };

  [[nodiscard]] EntityId id_at(std::size_t at) const;

  std::vector<Packed> packed_;
  std::vector<Run> runs_;
};

}  // namespace tavimor::world::cell_stage
