// The player's cell: its designation, its steering and its succession.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "tavimor/world/geometry.hpp"
#include "tavimor/world/tick_phases.hpp"

namespace tavimor::world::cell_stage {

namespace {

// Serves both as the search limit and as the score of a cell without food, so any cell that finds
// food scores better.
constexpr std::int64_t NO_FOOD_SCORE = std::numeric_limits<std::int64_t>::max();

std::int64_t food_distance_score(const std::vector<ResourcePoint>& points, Vec2i position) {
  const std::optional<std::size_t> nearest = nearest_within(
      points.size(), position, NO_FOOD_SCORE, [&](std::size_t i) -> std::optional<Vec2i> {
        if (points[i].amount <= 0) return {};
        return Vec2i{points[i].x, points[i].y};
      });
  if (!nearest) return NO_FOOD_SCORE;
  return squared_distance(position, {points[*nearest].x, points[*nearest].y});
}

// The living descendant born last, through dead ancestors too. Descendants
// have larger ids than their forebears and the log is in id order, so the
// walk can start just past the dead pilot's own record.
std::optional<EntityId> youngest_living_descendant(const CellWorld& world, EntityId forebear) {
  std::vector<EntityId> lineage;  // ascending, since records are
  std::optional<EntityId> youngest;
  for (std::size_t at = world.ancestry.position_after(forebear); at < world.ancestry.size(); ++at) {
    const AncestryRecord record = world.ancestry[at];
    if (!record.parent) continue;
    const EntityId parent = *record.parent;
    if (parent != forebear && !std::binary_search(lineage.begin(), lineage.end(), parent)) continue;
    lineage.push_back(record.id);
    if (world.cells.contains(record.id)) youngest = record.id;
  }
  return youngest;
}

}  // namespace

void CellWorld::set_pilot_intent(std::int32_t dx, std::int32_t dy) {
  if (!has_pilot()) return;
  // Handled before quantize, which would turn (0, 0) into a real direction. The old dx and dy
  // remain, so readers must check the kind first.
  if (dx == 0 && dy == 0) {
    pilot_intent.kind = PilotIntent::Kind::Idle;
    return;
  }
  const Vec2i e = quantize(dx, dy);
  pilot_intent = {PilotIntent::Kind::Move, e.x, e.y};
}

void pass_on_pilot(CellWorld& world) {
  if (!world.has_pilot() || world.cells.contains(world.pilot_id)) return;
  const std::optional<EntityId> heir = youngest_living_descendant(world, world.pilot_id);
  if (heir) {
    world.pilot_id = *heir;
    world.pilot_intent.kind = PilotIntent::Kind::Idle;
  } else {
    world.pilot_intent.kind = PilotIntent::Kind::None;
  }
}

std::optional<EntityId> designate_pilot(CellWorld& world) {
  std::optional<EntityId> chosen;
  std::int64_t best_score = 0;
  for (std::size_t row = 0; row < world.cells.size(); ++row) {
    const std::int64_t score =
        food_distance_score(world.resource_points, world.cells.hot()[row].position);
    if (!chosen || score < best_score) {
      chosen = world.cells.id(row);
      best_score = score;
    }
  }
  if (chosen) {
    world.pilot_id = *chosen;
    world.pilot_intent.kind = PilotIntent::Kind::Idle;
  }
  return chosen;
}

}  // namespace tavimor::world::cell_stage
