// Read-only queries over the birth log and the living genomes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tavimor/genetics/expression.hpp"
#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage {

// The line starts with the cell itself and follows parent ids up to a founder. An id without a
// record gives an empty line, and a missing parent record ends it early.
std::vector<AncestryRecord> CellWorld::ancestors_of(EntityId id) const {
  std::vector<AncestryRecord> line;
  std::optional<EntityId> current = id;
  while (current) {
    const std::optional<AncestryRecord> record = ancestry.find(*current);
    if (!record) break;
    line.push_back(*record);
    current = record->parent;
  }
  return line;
}

std::optional<std::vector<GeneSummary>> CellWorld::gene_summaries(EntityId id) const {
  const genome::Genome* cell_genome = cells.genome_of(id);
  if (cell_genome == nullptr) return std::nullopt;
  const std::vector<genome::Protein> proteins = genetics::express(*cell_genome);
  std::vector<GeneSummary> summaries;
  auto protein = proteins.begin();
  for (const genome::Gene& gene : genome::genome_genes(*cell_genome)) {
    if (protein == proteins.end()) break;
    summaries.push_back({protein->targets, gene.id, protein->size, protein->stability,
                         protein->expression, protein->truncated, protein->protein_class,
                         protein->sign});
    ++protein;
  }
  return summaries;
}

std::uint32_t CellWorld::max_generation() const {
  std::uint32_t deepest = 0;
  for (const CellCold& cell : cells.cold()) deepest = std::max(deepest, cell.generation);
  return deepest;
}

// A place past the end and a stored 0 both mean no death recorded, matching how remove_cells grows
// the vector.
std::optional<std::uint64_t> CellWorld::death_tick(EntityId id) const {
  const std::optional<std::size_t> at = ancestry.position_of(id);
  if (!at || *at >= death_ticks.size() || death_ticks[*at] == 0) return std::nullopt;
  return death_ticks[*at];
}

}  // namespace tavimor::world::cell_stage
