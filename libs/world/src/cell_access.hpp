#pragma once
// Reads of per-cell stores with the fixed answers for a missing entry.

#include <cstdint>

#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage {

template <typename T>
T value_or(const ComponentStore<T>& store, EntityId id, T fallback) {
  const T* value = store.get(id);
  return value != nullptr ? *value : fallback;
}

inline std::uint64_t species_or_none(const CellWorld& world, EntityId id) {
  return value_or<std::uint64_t>(world.species, id, 0);
}

}  // namespace tavimor::world::cell_stage
