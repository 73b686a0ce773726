#pragma once
// Per-entity data kept as a map ordered by entity id. Ids are issued in
// increasing order, so almost every insertion appends at the end; a sorted
// contiguous array gives cache-friendly, allocation-free iteration in id order
// and logarithmic lookups (see bench/store_bench.cpp for the comparison with a
// node-based tree).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tavimor::sim {

using EntityId = std::uint64_t;

template <typename T>
class ComponentStore {
 public:
  using Entry = std::pair<EntityId, T>;

  void insert(EntityId id, T value) {
    if (entries_.empty() || entries_.back().first < id) {
      entries_.emplace_back(id, std::move(value));
      return;
    }
    const auto it = lower_bound(id);
    if (it != entries_.end() && it->first == id) {
      it->second = std::move(value);
    } else {
      entries_.emplace(it, id, std::move(value));
    }
  }

  // The value of the entity, or nullptr when it has none.
  [[nodiscard]] const T* find(EntityId id) const {
    const auto it = lower_bound(id);
    return it != entries_.end() && it->first == id ? &it->second : nullptr;
  }
  [[nodiscard]] T* find(EntityId id) { return const_cast<T*>(std::as_const(*this).find(id)); }

  [[nodiscard]] bool contains(EntityId id) const { return find(id) != nullptr; }

  std::optional<T> remove(EntityId id) {
    const auto it = lower_bound(id);
    if (it == entries_.end() || it->first != id) return std::nullopt;
    std::optional<T> value(std::move(it->second));
    entries_.erase(it);
    return value;
  }

  // Removes the entries of ascending `ids`, moving each run of kept entries
  // once; entries before the first removed id stay where they are.
  void remove_all(std::span<const EntityId> ids) {
    auto read = entries_.begin();   // the first entry not yet kept or removed
    auto write = entries_.begin();  // where it goes if kept
    bool removed_any = false;
    for (const EntityId id : ids) {
      const auto at = std::lower_bound(read, entries_.end(), id,
                                       [](const Entry& e, EntityId key) { return e.first < key; });
      if (at == entries_.end()) break;
      if (at->first != id) continue;
      write = removed_any ? std::move(read, at, write) : at;
      removed_any = true;
      read = at + 1;
    }
    if (removed_any) entries_.erase(std::move(read, entries_.end(), write), entries_.end());
  }

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }

  // (id, value) pairs in ascending id order.
  [[nodiscard]] std::span<const Entry> entries() const { return entries_; }

  friend bool operator==(const ComponentStore&, const ComponentStore&) = default;

 private:
  using Entries = std::vector<Entry>;

  // The first entry whose id is not below `id`, found without branches on the
  // comparisons: the tick looks up every cell in several stores, and the
  // branchy search mispredicts on every step.
  typename Entries::const_iterator lower_bound(EntityId id) const {
    return entries_.begin() + static_cast<std::ptrdiff_t>(position_of(id));
  }
  typename Entries::iterator lower_bound(EntityId id) {
    return entries_.begin() + static_cast<std::ptrdiff_t>(position_of(id));
  }
  [[nodiscard]] std::size_t position_of(EntityId id) const {
    if (entries_.empty()) return 0;
    std::size_t low = 0;
    std::size_t n = entries_.size();
    while (n > 1) {
      const std::size_t half = n / 2;
      low = entries_[low + half].first < id ? low + half : low;
      n -= half;
    }
    return low + (entries_[low].first < id ? 1 : 0);
  }

  Entries entries_;
};

}  // namespace tavimor::sim
