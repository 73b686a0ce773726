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
  const genetics::GeneIndex index(candidate);
  std::optional<Nearest> best;
  for (const Representative& r : representatives) {
    const std::int32_t d = genetics::genetic_distance(index, r.index());
    if (!best || d < best->distance) best = Nearest{r.species(), d};
  }
  return best;
}

// Rows, ascending; assignment adds no rows.
std::vector<std::size_t> unassigned_rows(const CellTable& cells) {
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < cells.size(); ++row) {
    if (!cells.cold()[row].species) rows.push_back(row);
  }
  return rows;
}

}  // namespace

std::vector<SpeciationEvent> CellWorld::assign_species(std::uint64_t now) {
  std::vector<SpeciationEvent> events;
  for (const std::size_t row : unassigned_rows(cells)) {
    const genome::Genome& candidate_genome = cells.genome(row);
    std::optional<std::uint64_t>& species = cells.cold()[row].species;
    const std::optional<Nearest> nearest =
        nearest_representative(representatives, candidate_genome);
    if (nearest && nearest->distance < SPECIATION_THRESHOLD) {
      species = nearest->species;
      continue;
    }
    const std::uint64_t founded = next_species_id++;
    representatives.emplace_back(founded, candidate_genome);
    events.push_back({nearest ? std::optional<std::uint64_t>(nearest->species) : std::nullopt, now,
                      founded, cells.id(row)});
    species = founded;
  }
  return events;
}

}  // namespace tavimor::world::cell_stage
