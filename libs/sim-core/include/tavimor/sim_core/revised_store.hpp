#pragma once
// A ComponentStore that stamps each entry with a revision number, fresh from
// one counter, whenever the entry may have changed: on insert and on every
// mutable access. Equal revisions mean an unchanged value, so data derived
// from a value can be kept with the revision it came from and checked in
// constant time instead of comparing whole values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "tavimor/sim_core/component_store.hpp"

namespace tavimor::sim {

template <typename T>
class RevisedStore {
 public:
  using Entry = typename ComponentStore<T>::Entry;

  void insert(EntityId id, T value) {
    values_.insert(id, std::move(value));
    revisions_.insert(id, ++last_revision_);
  }

  [[nodiscard]] const T* get(EntityId id) const { return values_.get(id); }

  // The caller may change the value through the pointer, so it counts as a change.
  [[nodiscard]] T* get_mut(EntityId id) { return get_mut_near(id, NO_HINT); }

  [[nodiscard]] const T* get_near(EntityId id, std::size_t hint) const {
    return values_.get_near(id, hint);
  }
  [[nodiscard]] T* get_mut_near(EntityId id, std::size_t hint) {
    T* value = values_.get_mut_near(id, hint);
    if (value != nullptr) *revisions_.get_mut_near(id, hint) = ++last_revision_;
    return value;
  }

  [[nodiscard]] bool contains(EntityId id) const { return values_.contains(id); }

  std::optional<T> remove(EntityId id) {
    revisions_.remove(id);
    return values_.remove(id);
  }

  void remove_all(std::span<const EntityId> ids) {
    revisions_.remove_all(ids);
    values_.remove_all(ids);
  }
  [[nodiscard]] std::size_t len() const { return values_.len(); }
  [[nodiscard]] bool empty() const { return values_.empty(); }

  [[nodiscard]] std::span<const Entry> iter() const { return values_.iter(); }
  [[nodiscard]] std::span<Entry> iter_mut() {
    for (auto& entry : revisions_.iter_mut()) entry.second = ++last_revision_;
    return values_.iter_mut();
  }

  // 0 for an id without an entry; entries have revisions from 1 up.
  [[nodiscard]] std::uint64_t revision(EntityId id) const { return revision_near(id, NO_HINT); }
  [[nodiscard]] std::uint64_t revision_near(EntityId id, std::size_t hint) const {
    const std::uint64_t* r = revisions_.get_near(id, hint);
    return r != nullptr ? *r : 0;
  }

  // Revisions are bookkeeping: two stores with the same values are equal.
  friend bool operator==(const RevisedStore& a, const RevisedStore& b) {
    return a.values_ == b.values_;
  }

 private:
  ComponentStore<T> values_;
  ComponentStore<std::uint64_t> revisions_;
  std::uint64_t last_revision_ = 0;
};

}  // namespace tavimor::sim
