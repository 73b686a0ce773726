#pragma once
// The cell stage: a 2000 x 2000 dish of cells that sense, steer, feed, divide
// with mutation, exchange genes and die, grouped into species, with food
// sources, shelters, a day and night clock and one piloted cell. Everything is
// integer arithmetic and derived random streams, so the same seed and the same
// inputs give the same world on every machine and build.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tavimor/domain/genome.hpp"
#include "tavimor/domain/rng.hpp"
#include "tavimor/genetics/distance.hpp"
#include "tavimor/genetics/expression.hpp"
#include "tavimor/sim_core/component_store.hpp"
#include "tavimor/sim_core/world.hpp"
#include "tavimor/world/ancestry_log.hpp"
#include "tavimor/world/invariants.hpp"

namespace tavimor::world::cell_stage {

using sim::EntityId;

inline constexpr std::int32_t DISH_SIZE = 2000;
inline constexpr std::uint64_t TICKS_PER_SECOND = 5;
inline constexpr std::uint64_t TICKS_PER_MINUTE = 300;
inline constexpr std::uint64_t TICKS_PER_HOUR = 18000;
inline constexpr std::uint64_t TICKS_PER_DAY = 432000;
inline constexpr std::uint32_t POPULATION_CAP = 400;

struct Vec2i {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend constexpr bool operator==(Vec2i, Vec2i) = default;
};

// The 16 steering directions, roughly 8 units long and 22.5 degrees apart,
// starting at (0, -8) and turning towards +x.
inline constexpr std::array<Vec2i, 16> MOVE_DIRECTIONS = {{
    {0, -8},
    {3, -7},
    {6, -6},
    {7, -3},
    {8, 0},
    {7, 3},
    {6, 6},
    {3, 7},
    {0, 8},
    {-3, 7},
    {-6, 6},
    {-7, 3},
    {-8, 0},
    {-7, -3},
    {-6, -6},
    {-3, -7},
}};

// The direction with the largest dot product with (x, y); ties go to the
// highest index, so the zero vector gives (-3, -7).
Vec2i quantize(std::int64_t x, std::int64_t y);

struct ResourcePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t amount = 0;
  genome::ResourceType kind = genome::ResourceType::Sugar;
  bool renewable = true;
  friend constexpr bool operator==(const ResourcePoint&, const ResourcePoint&) = default;
};

struct SpeciationEvent {
  std::optional<std::uint64_t> parent;
  std::uint64_t tick = 0;
  std::uint64_t species = 0;
  EntityId founder = 0;
  friend constexpr bool operator==(const SpeciationEvent&, const SpeciationEvent&) = default;
};

// A species' founding genome, kept with its gene index: every newborn is
// measured against every representative, and a representative never changes,
// so its index is made once, with it.
class Representative {
 public:
  Representative(std::uint64_t species, genome::Genome genome)
      : species_(species), genome_(std::move(genome)), index_(genome_) {}

  [[nodiscard]] std::uint64_t species() const { return species_; }
  [[nodiscard]] const genome::Genome& genome() const { return genome_; }
  [[nodiscard]] const genetics::GeneIndex& index() const { return index_; }

  friend bool operator==(const Representative& a, const Representative& b) {
    return a.species_ == b.species_ && a.genome_ == b.genome_;
  }

 private:
  std::uint64_t species_;
  genome::Genome genome_;
  genetics::GeneIndex index_;
};

// none: no pilot; idle: a pilot that is not steered; move: steered along
// (dx, dy), always an entry of MOVE_DIRECTIONS.
struct PilotIntent {
  enum class Kind : std::uint8_t { None, Idle, Move };
  Kind kind = Kind::None;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  friend constexpr bool operator==(const PilotIntent&, const PilotIntent&) = default;
};

struct GeneSummary {
  genome::TargetList targets;
  std::uint64_t gene_id = 0;
  std::int32_t size = 0;
  std::int32_t stability = 0;
  std::int32_t expression = 0;
  bool truncated = true;
  genome::ProteinClass protein_class = genome::ProteinClass::Structural;
  std::int8_t sign = 0;
  friend constexpr bool operator==(const GeneSummary&, const GeneSummary&) = default;
};

// What a cell's genome expresses into. The tick re-reads every genome, but a
// genome only changes at birth and by gene exchange, so what the tick reads of
// its proteins is kept with the revision of the genome they came from and
// rebuilt only when the genome store shows a newer one; the proteins
// themselves are not kept. Derived data: it never shows in the world's
// observable state.
struct UptakeStrength {
  std::int32_t strength = 0;
  std::int32_t count = 0;
  friend constexpr bool operator==(UptakeStrength, UptakeStrength) = default;
};

struct ExpressedGenome {
  std::uint64_t genome_revision = 0;
  // Made from the readings kept with the genome's genes (see SharedGene),
  // which the cell does not copy. A gene exchange that leaves the regulation
  // as it was changes only the swapped gene's protein, so the sums below are
  // mended without going over the other genes.
  genetics::Regulation regulation;
  genetics::DevelopmentSums development;
  // The targets the pattern value folds, per gene in genome order, so that
  // mending it after a swap reads no other gene.
  std::vector<std::uint8_t> folded_targets;
  genome::Phenotype phenotype;
  // The part of the tick's protein survey that the food pool does not change:
  // mul_q(stability, expression) of the proteins that take food, each
  // strength once with how many proteins have it, in ascending order (only
  // their sum at the pool is read, and duplicated genes give equal ones); the
  // sum of expression times coding length; how many such proteins take each
  // ResourceType, and one bit per ResourceType some protein takes.
  std::vector<UptakeStrength> uptake_strengths;
  std::int64_t expression_load = 0;
  std::array<std::int32_t, 8> edible_counts{};
  std::uint8_t edible_kinds = 0;
  // The uptake at the last food pool it was summed for: the pool changes
  // only with the population, which mostly holds from one tick to the next.
  std::optional<std::int64_t> summed_pool;
  std::int64_t pooled_uptake = 0;
};

// What every cell's update reads and writes, one row per cell: the tick walks
// these rows in order and leaves the rest of the table alone.
struct CellHot {
  Vec2i position;
  Vec2i velocity;
  std::int64_t energy = 0;
  // Left by the cell's last update; a newborn has not had one.
  std::optional<std::int64_t> surplus;
  genome::Phenotype phenotype;
  friend constexpr bool operator==(const CellHot&, const CellHot&) = default;
};

// What the update does not touch: the species and the records.
struct CellCold {
  std::optional<std::uint64_t> species;  // none until species are next assigned
  std::uint64_t birth_tick = 0;
  std::uint32_t generation = 0;
  friend constexpr bool operator==(const CellCold&, const CellCold&) = default;
};

// The living cells, one row each in ascending id order, every column filled:
// hot and cold state, the genome with the revision of its last change, and
// the expression made from it if one was.
class CellTable {
 public:
  [[nodiscard]] std::size_t size() const { return ids_.size(); }
  [[nodiscard]] bool empty() const { return ids_.empty(); }
  [[nodiscard]] std::span<const EntityId> ids() const { return ids_; }
  [[nodiscard]] EntityId id(std::size_t row) const { return ids_[row]; }
  [[nodiscard]] std::optional<std::size_t> row_of(EntityId id) const;
  [[nodiscard]] bool contains(EntityId id) const { return row_of(id).has_value(); }

  // A new row, or the row of `id` refilled; ids mostly come in ascending
  // order, so this mostly appends.
  std::size_t insert(EntityId id, CellHot hot, CellCold cold, genome::Genome genome);
  // Removes the rows of ascending `ids`; ids without a row are passed over.
  void erase(std::span<const EntityId> ids);

  [[nodiscard]] std::span<CellHot> hot() { return hot_; }
  [[nodiscard]] std::span<const CellHot> hot() const { return hot_; }
  [[nodiscard]] std::span<CellCold> cold() { return cold_; }
  [[nodiscard]] std::span<const CellCold> cold() const { return cold_; }
  // The row of `id` in one column, or nullptr for an id without a row.
  [[nodiscard]] const CellHot* hot_of(EntityId id) const { return in_row_of(hot_, id); }
  [[nodiscard]] CellHot* hot_of(EntityId id) { return in_row_of(hot_, id); }
  [[nodiscard]] const CellCold* cold_of(EntityId id) const { return in_row_of(cold_, id); }
  [[nodiscard]] CellCold* cold_of(EntityId id) { return in_row_of(cold_, id); }

  [[nodiscard]] const genome::Genome& genome(std::size_t row) const { return genomes_[row]; }
  [[nodiscard]] const genome::Genome* genome_of(EntityId id) const {
    return in_row_of(genomes_, id);
  }
  // For a change to the genome: the row takes a fresh revision.
  [[nodiscard]] genome::Genome& changed_genome(std::size_t row);
  // Fresh from one counter for each change; equal revisions mean an
  // unchanged genome.
  [[nodiscard]] std::uint64_t genome_revision(std::size_t row) const { return revisions_[row]; }

  // The expression kept for the row's genome, if one was made (it may be
  // from an older revision).
  [[nodiscard]] std::optional<ExpressedGenome>& expression(std::size_t row) {
    return expressions_[row];
  }
  [[nodiscard]] const std::optional<ExpressedGenome>& expression(std::size_t row) const {
    return expressions_[row];
  }

  // Revisions and expressions are derived: tables with the same cells are equal.
  friend bool operator==(const CellTable& a, const CellTable& b) {
    return a.ids_ == b.ids_ && a.hot_ == b.hot_ && a.cold_ == b.cold_ && a.genomes_ == b.genomes_;
  }

 private:
  template <typename Column>
  auto in_row_of(Column& column, EntityId id) const -> decltype(&column[0]) {
    const std::optional<std::size_t> row = row_of(id);
    return row ? &column[*row] : nullptr;
  }

  std::vector<EntityId> ids_;
  std::vector<CellHot> hot_;
  std::vector<CellCold> cold_;
  std::vector<genome::Genome> genomes_;
  std::vector<std::uint64_t> revisions_;
  std::vector<std::optional<ExpressedGenome>> expressions_;
  std::uint64_t last_revision_ = 0;
};

// What the last tick did, for observers that follow a run tick by tick. Not
// part of the world's state: it is in neither the dump nor the digest.
struct TickReport {
  std::uint32_t births = 0;
  std::uint32_t deaths = 0;  // of hunger
  std::uint32_t culls = 0;   // by the population cap
  friend constexpr bool operator==(const TickReport&, const TickReport&) = default;
};

// The entity store (the tick, the seed, the next id and the living ids) with
// the cell stage around it.
struct CellWorld : sim::World {
  std::vector<ResourcePoint> resource_points;
  std::vector<Vec2i> shelter_points;
  std::vector<SpeciationEvent> speciation_events;
  AncestryLog ancestry;
  std::vector<Representative> representatives;
  EntityId pilot_id = 0;
  PilotIntent pilot_intent;
  std::unordered_set<EntityId> sheltered;
  CellTable cells;
  std::int64_t hazard = 0;
  std::uint64_t next_species_id = 1;
  sim::SeededRng rng;
  // Observations beside the state, in neither the dump nor the digest: the
  // last tick's report and the tick each cell left the world, indexed by the
  // cell's position in the birth log, so they take memory by the record, not
  // by the id (0 while alive or never removed; no cell leaves at tick 0; a
  // cell without a record, placed by hand, has none).
  TickReport last_tick;
  std::vector<std::uint64_t> death_ticks;
#if TAVIMOR_INVARIANTS
  InvariantMark invariant_mark;
#endif

  // Genesis: founders with mutated copies of one genesis genome, 24 food
  // sources and 3 shelters, species assigned and the founders recorded.
  CellWorld(std::uint64_t world_seed, std::uint32_t founders);

  void step();
  void set_pilot_intent(std::int32_t dx, std::int32_t dy);
  std::vector<SpeciationEvent> assign_species(std::uint64_t now);

  [[nodiscard]] std::vector<AncestryRecord> ancestors_of(EntityId id) const;
  [[nodiscard]] std::optional<std::vector<GeneSummary>> gene_summaries(EntityId id) const;
  [[nodiscard]] std::uint32_t max_generation() const;
  // The tick the cell was removed in, or nothing while it lives (or never did,
  // or has no birth record).
  [[nodiscard]] std::optional<std::uint64_t> death_tick(EntityId id) const;
  [[nodiscard]] bool is_daytime() const;
  [[nodiscard]] std::int64_t resource_pool() const;
  [[nodiscard]] bool has_pilot() const { return pilot_intent.kind != PilotIntent::Kind::None; }
};

// Genesis helpers, called by the constructor in this order.
genome::Gene genesis_gene(std::uint64_t seed, std::uint32_t index, rng::Pcg32& stream);
genome::Genome genesis_genome(std::uint64_t seed);
std::vector<ResourcePoint> genesis_resource_points(const sim::SeededRng& rng, std::uint64_t seed);
std::vector<Vec2i> genesis_shelter_points(const sim::SeededRng& rng, std::uint64_t seed);

// Makes the living cell nearest to a food source with food left the pilot
// (idle) and returns it; lower ids win ties, and with no food anywhere the
// lowest living id wins. Returns nothing, and changes nothing, when no living
// cell has a position.
std::optional<EntityId> designate_pilot(CellWorld& world);

}  // namespace tavimor::world::cell_stage
