#pragma once
// Purpose codes of the world's random streams. Every decision splits a fresh
// stream keyed by (seed, tick, subject, second subject, purpose), so no draw
// depends on how many draws were made before it.

#include <cstdint>

#include "tavimor/domain/rng.hpp"
#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage::streams {

enum Purpose : std::uint32_t {
  OFFSPRING_MUTATION = 165,
  GENE_EXCHANGE = 182,
  FOUNDER_POSITION = 193,
  WANDER = 194,
  BIRTH_PLACEMENT = 195,
  RESOURCE_POINT = 196,
  FOOD_ROLL = 197,
  SHELTER = 198,
  SHELTER_ROLL = 199,
  GENESIS_GENOME = 208,
  FOUNDER_MUTATION = 209,
};

inline rng::StreamKey tick_key(const CellWorld& world, std::uint64_t tick, std::uint64_t subject,
                               std::uint64_t second, Purpose purpose) {
  return {world.seed, tick, subject, second, purpose};
}

inline rng::Pcg32 tick_stream(const CellWorld& world, std::uint64_t tick, std::uint64_t subject,
                              std::uint64_t second, Purpose purpose) {
  return world.rng.split(tick_key(world, tick, subject, second, purpose));
}

// Genesis keys carry tick 0 and no second subject.
inline rng::StreamKey genesis_key(std::uint64_t seed, std::uint64_t index, Purpose purpose) {
  return {seed, 0, index, 0, purpose};
}

}  // namespace tavimor::world::cell_stage::streams
