// Species assignment: each new genome joins the species of the nearest
// representative genome, or founds a species when even that one is too far.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tavimor/domain/invariant.hpp"
#include "tavimor/genetics/distance.hpp"
#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage {

namespace {

constexpr std::int32_t SPECIATION_THRESHOLD = 450;

struct Nearest {
  std::uint64_t species = 0;
  std::int32_t distance = 0;
};

// The earlier (older) representative wins equal distances.
std::optional<Nearest> nearest_representative(const std::vector<Representative>& representatives,
                                              const genome::Genome& candidate) {
  std::optional<Nearest> best;
  for (const Representative& r : representatives) {
    const std::int32_t d = genetics::genetic_distance(candidate, r.genome);
    if (!best || d < best->distance) best = Nearest{r.species, d};
  }
  return best;
}

std::vector<EntityId> unassigned_cells(const CellWorld& world) {
  std::vector<EntityId> ids;
  const auto genomes = world.genomes.iter();
  for (std::size_t i = 0; i < genomes.size(); ++i) {
    // Both stores hold the same ids in the same order but for the newborns.
    if (world.species.get_near(genomes[i].first, i) == nullptr) ids.push_back(genomes[i].first);
  }
  return ids;
}

}  // namespace

std::vector<SpeciationEvent> CellWorld::assign_species(std::uint64_t tick) {
  std::vector<SpeciationEvent> events;
  for (const EntityId candidate : unassigned_cells(*this)) {
    const genome::Genome* candidate_genome = genomes.get(candidate);
    if (candidate_genome == nullptr) invariant_failed("just iterated this id", __FILE__, __LINE__);
    const std::optional<Nearest> nearest =
        nearest_representative(representatives, *candidate_genome);
    if (nearest && nearest->distance < SPECIATION_THRESHOLD) {
      species.insert(candidate, nearest->species);
      continue;
    }
    const std::uint64_t founded = next_species_id++;
    representatives.push_back({founded, *candidate_genome});
    events.push_back({nearest ? std::optional<std::uint64_t>(nearest->species) : std::nullopt, tick,
                      founded, candidate});
    species.insert(candidate, founded);
  }
  return events;
}

}  // namespace tavimor::world::cell_stage
