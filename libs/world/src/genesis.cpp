// Genesis: a reproducible starting world from a seed and a founder count.

#include <array>
#include <cstddef>
#include <cstdint>

#include "cell_access.hpp"
#include "streams.hpp"
#include "tavimor/domain/hash.hpp"
#include "tavimor/genetics/mutation.hpp"
#include "tavimor/world/cell_stage.hpp"

namespace tavimor::world::cell_stage {

namespace {

using genome::Base;

constexpr std::uint32_t GENESIS_GENE_COUNT = 20;
constexpr std::size_t DRAWN_CODING_BASES = 54;
constexpr std::size_t PROMOTER_BASES = 12;
constexpr std::uint32_t RESOURCE_POINT_COUNT = 24;
constexpr std::uint32_t SHELTER_COUNT = 3;
constexpr std::int64_t FOUNDER_ENERGY = 12000;

// The low two bits give 0 to 3, so each base costs one draw and the cast relies on those four
// values being the bases.
Base drawn_base(rng::Pcg32& stream) { return static_cast<Base>(stream.next_u32() & 3u); }

// Hashes a fixed layout of 19 bytes: the seed in bytes 0 to 7, the tag in 8 to 14 and the index in
// 15 to 18. Fixed widths keep two different pairs of seed and index from giving the same message.
// The id does not depend on the bases drawn.
std::uint64_t genesis_gene_id(std::uint64_t seed, std::uint32_t index) {
  std::array<std::uint8_t, 19> message{};
  hash::put_big_endian(message.data(), seed, 8);
  constexpr std::array<char, 7> tag = {'g', 'e', 'n', 'e', 's', 'i', 's'};
  for (std::size_t i = 0; i < tag.size(); ++i) message[8 + i] = static_cast<std::uint8_t>(tag[i]);
  hash::put_big_endian(message.data() + 15, index, 4);
  return hash::leading_u64(hash::keccak256(message));
}

// Two statements fix the order of the draws, x before y; as arguments of one call their order
// would be unspecified, and the same seed could give different points.
Vec2i random_point(rng::Pcg32& stream) {
  const auto x = static_cast<std::int32_t>(stream.below(DISH_SIZE));
  const auto y = static_cast<std::int32_t>(stream.below(DISH_SIZE));
  return {x, y};
}

void found_cell(CellWorld& world, const genome::Genome& genesis, std::uint32_t index) {
  const EntityId id = world.spawn();
  genome::Genome founder_genome =
      genetics::mutate(genesis, streams::genesis_key(world.seed, index, streams::FOUNDER_MUTATION))
          .genome;
  rng::Pcg32 place =
      world.rng.split(streams::genesis_key(world.seed, index, streams::FOUNDER_POSITION));
  CellHot hot;
  hot.position = random_point(place);
  hot.energy = FOUNDER_ENERGY;
  enter_cell(world, id, hot, CellCold{}, std::move(founder_genome));
}

}  // namespace

// The coding part is 3 + 54 + 3 = 60 bases, or 20 codons, from the start codon AUG to the stop
// codon UAA. Coding bases are drawn before promoter bases, 66 draws in all, and the order decides
// the result.
genome::Gene genesis_gene(std::uint64_t seed, std::uint32_t index, rng::Pcg32& stream) {
  genome::Gene gene;
  gene.coding = {Base::A, Base::U, Base::G};
  for (std::size_t i = 0; i < DRAWN_CODING_BASES; ++i) gene.coding.push_back(drawn_base(stream));
  gene.coding.insert(gene.coding.end(), {Base::U, Base::A, Base::A});
  for (std::size_t i = 0; i < PROMOTER_BASES; ++i) gene.promoter.push_back(drawn_base(stream));
  gene.id = genesis_gene_id(seed, index);
  return gene;
}

// The genes share one stream, so gene 3 begins after 3 * 66 = 198 draws. Changing a gene's length
// therefore changes every later gene.
genome::Genome genesis_genome(std::uint64_t seed) {
  rng::Pcg32 stream =
      sim::SeededRng{seed}.split(streams::genesis_key(seed, 0, streams::GENESIS_GENOME));
  genome::Chromosome chromosome;
  for (std::uint32_t j = 0; j < GENESIS_GENE_COUNT; ++j) {
    chromosome.genes.push_back(genesis_gene(seed, j, stream));
  }
  genome::Genome built;
  built.chromosome_sets = {{std::move(chromosome)}};
  built.seed = seed;
  built.ploidy = 1;
  return built;
}

// Each point has its own stream, keyed by i, so a larger count would leave the earlier points as
// they are. The kind is drawn after the position, and its range of 0 to 5 must match the values of
// ResourceType.
std::vector<ResourcePoint> genesis_resource_points(const sim::SeededRng& rng, std::uint64_t seed) {
  std::vector<ResourcePoint> points;
  for (std::uint32_t i = 0; i < RESOURCE_POINT_COUNT; ++i) {
    rng::Pcg32 stream = rng.split(streams::genesis_key(seed, i, streams::RESOURCE_POINT));
    const Vec2i at = random_point(stream);
    const auto kind = static_cast<genome::ResourceType>(stream.below(6));
    points.push_back({at.x, at.y, 1000, kind, true});
  }
  return points;
}

std::vector<Vec2i> genesis_shelter_points(const sim::SeededRng& rng, std::uint64_t seed) {
  std::vector<Vec2i> shelters;
  for (std::uint32_t i = 0; i < SHELTER_COUNT; ++i) {
    rng::Pcg32 stream = rng.split(streams::genesis_key(seed, i, streams::SHELTER));
    shelters.push_back(random_point(stream));
  }
  return shelters;
}

CellWorld::CellWorld(std::uint64_t world_seed, std::uint32_t founders)
    : sim::World(world_seed), rng{world_seed} {
  if (founders > 0) {
    // Every founder starts from the same genesis genome; building it once is
    // the same as rebuilding it from the same stream.
    const genome::Genome genesis = genesis_genome(world_seed);
    for (std::uint32_t i = 0; i < founders; ++i) found_cell(*this, genesis, i);
  }
  resource_points = genesis_resource_points(rng, world_seed);
  shelter_points = genesis_shelter_points(rng, world_seed);
  assign_species(0);
  for (std::size_t row = 0; row < cells.size(); ++row) {
    ancestry.push_back({std::nullopt, cells.id(row), cells.cold()[row].species.value_or(0), 0});
  }
}

}  // namespace tavimor::world::cell_stage
