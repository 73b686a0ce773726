#pragma once
// The entity store: hands out ids from 0 upward, never reused, so an older
// entity always has a smaller id than a younger one.

#include <cstdint>
#include <span>

#include "tavimor/domain/rng.hpp"
#include "tavimor/sim_core/component_store.hpp"

namespace tavimor::sim {

struct Unit {
  friend constexpr bool operator==(Unit, Unit) = default;
};

struct World {
  std::uint64_t tick = 0;
  std::uint64_t seed = 0;
  EntityId next_id = 0;
  ComponentStore<Unit> alive;

  World() = default;
  explicit World(std::uint64_t world_seed) : seed(world_seed) {}

  EntityId spawn() {
    const EntityId id = next_id++;
    alive.insert(id, Unit{});
    return id;
  }

  bool despawn(EntityId id) { return alive.remove(id).has_value(); }
  // Ascending ids, in one pass; ids not alive are passed over.
  void despawn_all(std::span<const EntityId> ids) { alive.remove_all(ids); }
};

// Holds the world seed and only derives streams from it.
struct SeededRng {
  std::uint64_t seed = 0;

  [[nodiscard]] constexpr rng::Pcg32 split(const rng::StreamKey& key) const {
    return rng::split(seed, key);
  }

  friend constexpr bool operator==(const SeededRng&, const SeededRng&) = default;
};

}  // namespace tavimor::sim
