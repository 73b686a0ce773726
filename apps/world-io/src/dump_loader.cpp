#include "tavimor/world_io/dump_loader.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tavimor/genetics/expression.hpp"
#include "tavimor/world_io/refusal_text.hpp"

namespace tavimor::world_io {

namespace {

using nlohmann::json;
using world::cell_stage::AncestryLog;
using world::cell_stage::CellWorld;
using world::cell_stage::EntityId;
using world::cell_stage::Vec2i;
using Names = std::span<const std::string_view>;

// A dump's containers nest eight deep (a representative's gene).
constexpr std::size_t MAX_DEPTH = 10;
// The values held at once: the top-level numbers and the pilot, and the one
// element of a long list being read (a cell's genome of G genes is about 4G).
constexpr std::size_t MAX_HELD_VALUES = std::size_t{1} << 20;

// The members of each kind of object a dump holds.
constexpr std::array<std::string_view, 13> ROOT_MEMBERS = {"tick",
                                                           "seed",
                                                           "next_id",
                                                           "next_species_id",
                                                           "hazard",
                                                           "pilot",
                                                           "cells",
                                                           "resource_points",
                                                           "shelters",
                                                           "sheltered",
                                                           "ancestry",
                                                           "representatives",
                                                           "speciation_events"};
constexpr std::array<std::string_view, 12> CELL_MEMBERS = {
    "id", "energy",     "species",    "x",       "y",         "vx",
    "vy", "birth_tick", "generation", "surplus", "phenotype", "genome"};
constexpr std::array<std::string_view, 3> GENOME_MEMBERS = {"seed", "ploidy", "sets"};
constexpr std::array<std::string_view, 3> GENE_MEMBERS = {"id", "promoter", "coding"};
constexpr std::array<std::string_view, 13> PHENOTYPE_MEMBERS = {"metabolic_shortfall",
                                                                "temperature_sense",
                                                                "pigment",
                                                                "pattern_seed",
                                                                "body",
                                                                "organelles",
                                                                "limbs",
                                                                "symmetry",
                                                                "vision",
                                                                "hearing",
                                                                "smell",
                                                                "speed",
                                                                "mode"};
constexpr std::array<std::string_view, 2> IDLE_PILOT_MEMBERS = {"id", "intent"};
constexpr std::array<std::string_view, 4> MOVING_PILOT_MEMBERS = {"id", "intent", "dx", "dy"};
constexpr std::array<std::string_view, 5> RESOURCE_POINT_MEMBERS = {"x", "y", "amount", "kind",
                                                                    "renewable"};
constexpr std::array<std::string_view, 4> ANCESTRY_MEMBERS = {"parent", "id", "species",
                                                              "birth_tick"};
constexpr std::array<std::string_view, 2> REPRESENTATIVE_MEMBERS = {"species", "genome"};
constexpr std::array<std::string_view, 4> SPECIATION_EVENT_MEMBERS = {"parent", "tick", "species",
                                                                      "founder"};

template <std::size_t... N>
constexpr auto joined(const std::array<std::string_view, N>&... lists) {
  std::array<std::string_view, (N + ...)> all{};
  std::size_t at = 0;
  ((std::copy(lists.begin(), lists.end(), all.begin() + static_cast<std::ptrdiff_t>(at)), at += N),
   ...);
  return all;
}

// Every member name of every object, the root's first; a name's first place
// is its bit in the set of names an object has shown.
constexpr auto DUMP_NAMES =
    joined(ROOT_MEMBERS, CELL_MEMBERS, GENOME_MEMBERS, GENE_MEMBERS, PHENOTYPE_MEMBERS,
           MOVING_PILOT_MEMBERS, RESOURCE_POINT_MEMBERS, ANCESTRY_MEMBERS, REPRESENTATIVE_MEMBERS,
           SPECIATION_EVENT_MEMBERS);
static_assert(DUMP_NAMES.size() <= 64);

// Thrown inside the loader and turned into a LoadError at its edge.
struct Refusal {
  std::string message;
};

[[noreturn]] void refuse(const std::string& path, std::string_view problem) {
  throw Refusal{(path.empty() ? std::string("the dump") : path) + ": " + std::string(problem)};
}

template <typename Integer, typename Value>
void expect_range(const std::string& path, Value value, Integer low, Integer high) {
  if (std::cmp_less(value, low) || std::cmp_greater(value, high)) {
    refuse(path, "is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
  }
}

// A value of the document and the path that names it in messages.
class Field {
 public:
  Field(const json& value, std::string path) : value_(value), path_(std::move(path)) {}

  [[noreturn]] void refuse(std::string_view problem) const { world_io::refuse(path_, problem); }

  // An object with no members but these; a missing one is refused when it is read.
  void expect_members(Names names) const {
    if (!value_.is_object()) refuse("is not an object");
    for (const auto& [name, member] : value_.items()) {
      if (std::find(names.begin(), names.end(), name) == names.end()) {
        refuse("has an unknown member " + world_io::quoted(name));
      }
    }
  }

  [[nodiscard]] Field member(std::string_view name) const {
    const auto found = value_.find(name);
    if (found == value_.end()) refuse("lacks the member '" + std::string(name) + "'");
    return {*found, path_.empty() ? std::string(name) : path_ + "." + std::string(name)};
  }

  [[nodiscard]] std::size_t size() const {
    if (!value_.is_array()) refuse("is not an array");
    return value_.size();
  }

  [[nodiscard]] Field element(std::size_t i) const {
    return {value_.at(i), path_ + "[" + std::to_string(i) + "]"};
  }

  [[nodiscard]] bool is_null() const { return value_.is_null(); }

  template <typename Integer>
  [[nodiscard]] Integer integer(Integer low = std::numeric_limits<Integer>::min(),
                                Integer high = std::numeric_limits<Integer>::max()) const {
    if (!value_.is_number_integer()) refuse("is not an integer");
    if (value_.is_number_unsigned()) {
      expect_range(path_, value_.get<std::uint64_t>(), low, high);
    } else {
      expect_range(path_, value_.get<std::int64_t>(), low, high);
    }
    return value_.is_number_unsigned() ? static_cast<Integer>(value_.get<std::uint64_t>())
                                       : static_cast<Integer>(value_.get<std::int64_t>());
  }

  template <typename Integer>
  [[nodiscard]] std::optional<Integer> optional_integer(
      Integer low = std::numeric_limits<Integer>::min(),
      Integer high = std::numeric_limits<Integer>::max()) const {
    if (is_null()) return std::nullopt;
    return integer<Integer>(low, high);
  }

  [[nodiscard]] bool boolean() const {
    if (!value_.is_boolean()) refuse("is not true or false");
    return value_.get<bool>();
  }

  [[nodiscard]] const std::string& string() const {
    if (!value_.is_string()) refuse("is not a string");
    return value_.get_ref<const std::string&>();
  }

 private:
  const json& value_;
  std::string path_;
};

// The letters of a sequence, each one of the four bases.
const std::string& base_letters(const Field& f) {
  const std::string& letters = f.string();
  for (const char letter : letters) {
    if (!genome::base_of_letter(letter)) f.refuse("holds a letter other than A, C, G and U");
  }
  return letters;
}

genome::Sequence bases_of(const std::string& letters) {
  genome::Sequence bases;
  bases.reserve(letters.size());
  for (const char letter : letters) bases.push_back(*genome::base_of_letter(letter));
  return bases;
}

// The genes read so far, each made once: the world shares a gene between the
// genomes that carry it (see GeneList), and a dump spells it out in each, so
// equal genes are found by their text and shared as they are read.
class GenePool {
 public:
  genome::GeneList::Shared gene(const Field& f) {
    f.expect_members(GENE_MEMBERS);
    const std::string& promoter = base_letters(f.member("promoter"));
    const std::string& coding = base_letters(f.member("coding"));
    const auto id = f.member("id").integer<std::uint64_t>();
    auto [at, fresh] = genes_.try_emplace(std::to_string(id) + ':' + promoter + ':' + coding);
    if (fresh) {
      at->second = genome::share_gene(genome::Gene{bases_of(promoter), bases_of(coding), id});
    }
    return at->second;
  }

 private:
  std::unordered_map<std::string, genome::GeneList::Shared> genes_;
};

// The tick relies on one chromosome set of one chromosome, the only shape
// that genesis, mutation and gene exchange make.
genome::Genome read_genome(const Field& f, GenePool& pool) {
  f.expect_members(GENOME_MEMBERS);
  genome::Genome g;
  g.seed = f.member("seed").integer<std::uint64_t>();
  g.ploidy = f.member("ploidy").integer<std::uint8_t>();
  const Field sets = f.member("sets");
  if (sets.size() != 1) sets.refuse("does not hold exactly one chromosome set");
  const Field set = sets.element(0);
  if (set.size() != 1) set.refuse("does not hold exactly one chromosome");
  const Field genes = set.element(0);
  genome::Chromosome chromosome;
  chromosome.genes.reserve(genes.size());
  for (std::size_t i = 0; i < genes.size(); ++i)
    chromosome.genes.push_back(pool.gene(genes.element(i)));
  g.chromosome_sets = {{std::move(chromosome)}};
  return g;
}

genome::Phenotype read_phenotype(const Field& f) {
  f.expect_members(PHENOTYPE_MEMBERS);
  genome::Phenotype p;
  p.metabolic_shortfall = f.member("metabolic_shortfall").integer<std::uint64_t>();
  p.temperature_sense = f.member("temperature_sense").integer<std::int32_t>();
  p.pigment = f.member("pigment").integer<std::int32_t>();
  p.pattern_seed = f.member("pattern_seed").integer<std::int32_t>();
  p.body = f.member("body").integer<std::int32_t>();
  p.organelles = f.member("organelles").integer<std::uint16_t>();
  p.limbs = f.member("limbs").integer<std::uint16_t>();
  p.symmetry = f.member("symmetry").integer<std::uint8_t>();
  p.vision = f.member("vision").integer<std::int32_t>();
  p.hearing = f.member("hearing").integer<std::int32_t>();
  p.smell = f.member("smell").integer<std::int32_t>();
  p.speed = f.member("speed").integer<std::int32_t>();
  p.mode = f.member("mode").integer<std::uint8_t>();
  return p;
}

std::int32_t read_coordinate(const Field& f) {
  return f.integer<std::int32_t>(0, world::cell_stage::DISH_SIZE);
}

// A displacement inside the dish; larger ones would overflow the speed limit's squares.
std::int32_t read_velocity(const Field& f) {
  return f.integer<std::int32_t>(-world::cell_stage::DISH_SIZE, world::cell_stage::DISH_SIZE);
}

struct LoadedCell {
  EntityId id = 0;
  world::cell_stage::CellHot hot;
  world::cell_stage::CellCold cold;
  genome::Genome genome;
};

// A dump is written between ticks, when every cell has a species, so only
// surplus may be null.
LoadedCell read_cell(const Field& f, GenePool& pool) {
  f.expect_members(CELL_MEMBERS);
  LoadedCell c;
  c.id = f.member("id").integer<EntityId>();
  c.hot.energy = f.member("energy").integer<std::int64_t>(1);  // at 0 a cell has died
  c.cold.species = f.member("species").integer<std::uint64_t>();
  c.hot.position = {read_coordinate(f.member("x")), read_coordinate(f.member("y"))};
  c.hot.velocity = {read_velocity(f.member("vx")), read_velocity(f.member("vy"))};
  c.cold.birth_tick = f.member("birth_tick").integer<std::uint64_t>();
  c.cold.generation = f.member("generation").integer<std::uint32_t>();
  c.hot.surplus = f.member("surplus").optional_integer<std::int64_t>();
  c.genome = read_genome(f.member("genome"), pool);
  // The tick refreshes it from the genome; anything else is no state the world can reach.
  c.hot.phenotype = read_phenotype(f.member("phenotype"));
  if (!(c.hot.phenotype == genetics::develop(genetics::express(c.genome)))) {
    f.member("phenotype").refuse("is not the one the cell's genome develops into");
  }
  return c;
}

world::cell_stage::PilotIntent read_pilot(const Field& f, EntityId& pilot_id) {
  using world::cell_stage::PilotIntent;
  if (f.is_null()) return {};
  const std::string& intent = f.member("intent").string();
  pilot_id = f.member("id").integer<EntityId>();
  if (intent == "idle") {
    f.expect_members(IDLE_PILOT_MEMBERS);
    return {PilotIntent::Kind::Idle, 0, 0};
  }
  if (intent != "move") f.member("intent").refuse("is neither \"idle\" nor \"move\"");
  f.expect_members(MOVING_PILOT_MEMBERS);
  const Vec2i direction{f.member("dx").integer<std::int32_t>(),
                        f.member("dy").integer<std::int32_t>()};
  const auto& directions = world::cell_stage::MOVE_DIRECTIONS;
  if (std::find(directions.begin(), directions.end(), direction) == directions.end()) {
    f.refuse("moves along a direction that is not one of the 16 steering directions");
  }
  return {PilotIntent::Kind::Move, direction.x, direction.y};
}

world::cell_stage::ResourcePoint read_resource_point(const Field& f) {
  f.expect_members(RESOURCE_POINT_MEMBERS);
  return {read_coordinate(f.member("x")), read_coordinate(f.member("y")),
          f.member("amount").integer<std::int32_t>(0, 1000),
          static_cast<genome::ResourceType>(f.member("kind").integer<std::uint8_t>(
              0, static_cast<std::uint8_t>(genome::RESOURCE_NAMES.size() - 1))),
          f.member("renewable").boolean()};
}

Vec2i read_shelter(const Field& f) {
  if (f.size() != 2) f.refuse("is not an [x, y] pair");
  return {read_coordinate(f.element(0)), read_coordinate(f.element(1))};
}

// The long arrays of a dump, converted element by element while the text is
// parsed and dropped from the document at once: the document keeps only the
// top-level numbers and the pilot, so memory follows the world, not the text.
struct Parts {
  std::vector<LoadedCell> cells;
  std::vector<world::cell_stage::ResourcePoint> resource_points;
  std::vector<Vec2i> shelters;
  std::vector<EntityId> sheltered;
  std::vector<world::cell_stage::AncestryRecord> ancestry;
  std::vector<world::cell_stage::Representative> representatives;
  std::vector<world::cell_stage::SpeciationEvent> speciation_events;
};

world::cell_stage::AncestryRecord read_ancestry_record(const Field& f) {
  f.expect_members(ANCESTRY_MEMBERS);
  world::cell_stage::AncestryRecord r;
  r.id = f.member("id").integer<EntityId>();
  r.parent = f.member("parent").optional_integer<EntityId>();
  // The walk up a line of descent ends because parents are older.
  if (r.parent && *r.parent >= r.id) f.member("parent").refuse("is not below the record's id");
  r.species = f.member("species").integer<std::uint64_t>();
  r.birth_tick = f.member("birth_tick").integer<std::uint64_t>();
  return r;
}

// Species ids are 1, 2, 3, ... in founding order, one representative each.
world::cell_stage::Representative read_representative(const Field& f, std::size_t index,
                                                      GenePool& pool) {
  f.expect_members(REPRESENTATIVE_MEMBERS);
  const auto species = f.member("species").integer<std::uint64_t>(index + 1, index + 1);
  return {species, read_genome(f.member("genome"), pool)};
}

world::cell_stage::SpeciationEvent read_speciation_event(const Field& f) {
  f.expect_members(SPECIATION_EVENT_MEMBERS);
  world::cell_stage::SpeciationEvent e;
  e.tick = f.member("tick").integer<std::uint64_t>();
  e.species = f.member("species").integer<std::uint64_t>(1, AncestryLog::ID_LIMIT);
  e.parent = f.member("parent").optional_integer<std::uint64_t>(1, e.species - 1);
  e.founder = f.member("founder").integer<EntityId>();
  return e;
}

std::string element_path(std::string_view array, std::size_t i) {
  return std::string(array) + "[" + std::to_string(i) + "]";
}

// Builds the document from the parser's events as nlohmann's own builder
// does, but checks each member name as it comes, so that a name no dump has,
// or one name twice in an object, is refused before anything after it is
// read, and reads each element of the top-level arrays into the parts as it
// ends and drops it: the document keeps only the top-level numbers and the
// pilot, so memory follows the world, not the text, and the time its length.
class DumpReader {
 public:
  explicit DumpReader(Parts& parts) : parts_(parts) {}

  [[nodiscard]] json take_document() { return std::move(document_); }

  bool null() { return value(nullptr); }
  bool boolean(bool b) { return value(b); }
  bool number_integer(std::int64_t n) { return value(n); }
  bool number_unsigned(std::uint64_t n) { return value(n); }
  bool number_float(double d, const std::string& /*text*/) { return value(d); }
  bool string(std::string& s) { return value(std::move(s)); }
  bool binary(json::binary_t& b) { return value(std::move(b)); }
  bool start_object(std::size_t /*size*/) { return open(json::object()); }
  bool start_array(std::size_t /*size*/) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    Frame& object = frames_.back();
    // The root's members are the first names.
    const auto known =
        DUMP_NAMES.begin() +
        static_cast<std::ptrdiff_t>(frames_.size() == 1 ? ROOT_MEMBERS.size() : DUMP_NAMES.size());
    const auto place = std::find(DUMP_NAMES.begin(), known, name);
    if (place == known) {
      refuse(container_path(), "has an unknown member " + world_io::quoted(name));
    }
    const std::uint64_t bit = std::uint64_t{1} << (place - DUMP_NAMES.begin());
    if ((object.seen & bit) != 0) refuse(container_path(), "has the member '" + name + "' twice");
    object.seen |= bit;
    object.key = *place;
    return true;
  }

  bool parse_error(std::size_t byte, const std::string& /*token*/, const json::exception& error) {
    constexpr int NUMBER_OVERFLOW = 406;
    if (error.id == NUMBER_OVERFLOW)
      throw Refusal{"the dump holds a number beyond the range of a double"};
    throw Refusal{"the dump is not valid JSON (at byte " + std::to_string(byte) + ")"};
  }

 private:
  struct Frame {
    json* container = nullptr;
    std::string_view key;    // the member being read, in an object
    std::size_t index = 0;   // the element being read, in an array
    std::uint64_t seen = 0;  // one bit per name of DUMP_NAMES the object has shown
  };

  [[nodiscard]] bool in_top_level_array() const {
    return frames_.size() == 2 && frames_.back().container->is_array();
  }

  // Where the next value goes.
  json* slot() {
    if (frames_.empty()) return &document_;
    Frame& top = frames_.back();
    if (top.container->is_object()) return &(*top.container)[std::string(top.key)];
    if (in_top_level_array()) return &element_;
    return &top.container->emplace_back();
  }

  bool value(json v) {
    hold();
    *slot() = std::move(v);
    return ended();
  }

  bool open(json container) {
    if (frames_.size() >= MAX_DEPTH) throw Refusal{"the dump nests deeper than a dump does"};
    if (frames_.empty() && container.is_array()) refuse("", "is not an object");
    hold();
    if (frames_.size() == 1 && container.is_array()) held_outside_elements_ = held_;
    json* at = slot();
    *at = std::move(container);
    frames_.push_back(Frame{at, {}, 0, 0});
    return true;
  }

  // Each value held costs tens of bytes for a few of text, so their number
  // is bounded, far above what a genome of any length a run reaches needs.
  void hold() {
    if (++held_ > MAX_HELD_VALUES) {
      refuse(path(frames_.size()), "is a value beyond the " + std::to_string(MAX_HELD_VALUES) +
                                       " the loader holds at once");
    }
  }

  bool close() {
    frames_.pop_back();
    return ended();
  }

  // A value has ended: the next element of the array it is in, if any.
  bool ended() {
    if (frames_.empty() || !frames_.back().container->is_array()) return true;
    if (in_top_level_array()) {
      take(Field(element_, path(frames_.size())));
      element_ = nullptr;
      held_ = held_outside_elements_;
    }
    ++frames_.back().index;
    return true;
  }

  // The path of the value being read inside the first `depth` frames.
  [[nodiscard]] std::string path(std::size_t depth) const {
    std::string out;
    for (std::size_t i = 0; i < depth; ++i) {
      const Frame& f = frames_[i];
      if (f.container->is_array()) {
        out = element_path(out, f.index);
      } else {
        if (!out.empty()) out += ".";
        out += f.key;
      }
    }
    return out;
  }
  [[nodiscard]] std::string container_path() const { return path(frames_.size() - 1); }

  // Elements of a member that a dump does not have are dropped here and the
  // member itself is refused by name afterwards.
  void take(const Field& f) {
    const std::string_view member = frames_.front().key;
    const std::size_t index = frames_.back().index;
    if (member == "cells") {
      parts_.cells.push_back(read_cell(f, genes_));
    } else if (member == "resource_points") {
      parts_.resource_points.push_back(read_resource_point(f));
    } else if (member == "shelters") {
      parts_.shelters.push_back(read_shelter(f));
    } else if (member == "sheltered") {
      parts_.sheltered.push_back(f.integer<EntityId>());
    } else if (member == "ancestry") {
      parts_.ancestry.push_back(read_ancestry_record(f));
    } else if (member == "representatives") {
      parts_.representatives.push_back(read_representative(f, index, genes_));
    } else if (member == "speciation_events") {
      parts_.speciation_events.push_back(read_speciation_event(f));
    }
  }

  Parts& parts_;
  GenePool genes_;
  json document_;
  json element_;  // the element of a top-level array being read
  std::vector<Frame> frames_;
  std::size_t held_ = 0;  // values in the document and the element
  std::size_t held_outside_elements_ = 0;
};

// Each item's id strictly ascending and below next_id.
template <typename T, typename IdOf>
void expect_ascending_ids(std::string_view array, const std::vector<T>& items, IdOf&& id_of,
                          std::uint64_t next_id) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const EntityId id = id_of(items[i]);
    if (i > 0 && id <= id_of(items[i - 1]))
      refuse(element_path(array, i), "is not above the id before it");
    if (id >= next_id) refuse(element_path(array, i), "is not below next_id");
  }
}

bool is_living(const std::vector<LoadedCell>& cells, EntityId id) {
  return std::ranges::binary_search(cells, id, {}, &LoadedCell::id);
}

// How far the run can take each counter: one birth per living cell on its
// first tick and at most POPULATION_CAP on each tick after (the cap holds
// between ticks), and a line of descent one generation deeper per tick.
struct RunReach {
  std::uint64_t ticks = 0;
  std::uint64_t births = 0;
};

RunReach reach_of(std::uint64_t tick, std::uint64_t end_tick, std::size_t living) {
  RunReach reach;
  reach.ticks = end_tick > tick ? end_tick - tick : 0;
  if (reach.ticks > 0) {
    reach.births = living + (reach.ticks - 1) * world::cell_stage::POPULATION_CAP;
  }
  return reach;
}

// The value must stay at or below `limit` after growing by `growth`.
void expect_room(const std::string& path, std::uint64_t value, std::uint64_t growth,
                 std::string_view growth_name, std::uint64_t limit) {
  expect_range(path, value, std::uint64_t{0}, limit);
  if (growth > limit - value) {
    refuse(path, std::to_string(value) + " plus the " + std::to_string(growth) + " " +
                     std::string(growth_name) + " passes " + std::to_string(limit));
  }
}

// Every reference between the parts: ids issued, living cells recorded, and
// species and ticks that the counters have reached.
void check_references(const Parts& parts, std::uint64_t tick, EntityId next_id,
                      std::uint64_t next_species_id, const RunReach& reach) {
  expect_ascending_ids(
      "cells", parts.cells, [](const LoadedCell& c) { return c.id; }, next_id);
  for (std::size_t i = 0; i < parts.cells.size(); ++i) {
    const LoadedCell& c = parts.cells[i];
    const std::string path = element_path("cells", i);
    expect_range(path + ".species", *c.cold.species, std::uint64_t{1}, next_species_id - 1);
    expect_range(path + ".birth_tick", c.cold.birth_tick, std::uint64_t{0}, tick);
    // Children are one generation deeper than their parent.
    expect_room(path + ".generation", c.cold.generation, reach.ticks, "generations the run can add",
                std::numeric_limits<std::uint32_t>::max());
  }
  expect_ascending_ids(
      "ancestry", parts.ancestry, [](const world::cell_stage::AncestryRecord& r) { return r.id; },
      next_id);
  const auto record_of = [&](EntityId id) -> const world::cell_stage::AncestryRecord* {
    const auto found =
        std::ranges::lower_bound(parts.ancestry, id, {}, &world::cell_stage::AncestryRecord::id);
    return found != parts.ancestry.end() && found->id == id ? &*found : nullptr;
  };
  for (std::size_t i = 0; i < parts.ancestry.size(); ++i) {
    const world::cell_stage::AncestryRecord& r = parts.ancestry[i];
    const std::string path = element_path("ancestry", i);
    expect_range(path + ".species", r.species, std::uint64_t{0}, next_species_id - 1);
    expect_range(path + ".birth_tick", r.birth_tick, std::uint64_t{0}, tick);
    // A newborn enters after every cell of its tick has moved, its parent among them.
    const world::cell_stage::AncestryRecord* parent = r.parent ? record_of(*r.parent) : nullptr;
    if (parent != nullptr && parent->birth_tick >= r.birth_tick) {
      refuse(path + ".birth_tick", "is not after its parent's");
    }
  }
  for (const LoadedCell& c : parts.cells) {
    if (record_of(c.id) == nullptr) {
      refuse("ancestry", "has no record of the living cell " + std::to_string(c.id));
    }
  }
  // A cell that died since it was last sheltered stays in the set until dawn,
  // so the set holds no more cells than the birth log.
  expect_ascending_ids(
      "sheltered", parts.sheltered, [](EntityId id) { return id; }, next_id);
  for (std::size_t i = 0; i < parts.sheltered.size(); ++i) {
    if (record_of(parts.sheltered[i]) == nullptr) {
      refuse(element_path("sheltered", i), "is no cell the birth log records");
    }
  }
  if (parts.representatives.size() != next_species_id - 1) {
    refuse("representatives",
           "does not hold one genome for each of species 1 to next_species_id - 1");
  }
  for (std::size_t i = 0; i < parts.speciation_events.size(); ++i) {
    const world::cell_stage::SpeciationEvent& e = parts.speciation_events[i];
    const std::string path = element_path("speciation_events", i);
    expect_range(path + ".tick", e.tick, tick, tick);  // the latest tick's events only
    expect_range(path + ".species", e.species, std::uint64_t{1}, next_species_id - 1);
    expect_range(path + ".founder", e.founder, EntityId{0}, next_id - 1);
  }
}

// The one place that fills a world from a dump: the top-level numbers and the
// pilot from the document, the rest from the parts, each checked against the
// others and against what the run to `end_tick` can do, then moved into the
// world's stores.
CellWorld build_world(const json& document, Parts parts, std::uint64_t end_tick) {
  const Field root(document, "");
  root.expect_members(ROOT_MEMBERS);
  const auto tick = root.member("tick").integer<std::uint64_t>();
  const auto seed = root.member("seed").integer<std::uint64_t>();
  const auto next_id = root.member("next_id").integer<EntityId>(0, AncestryLog::ID_LIMIT);
  const auto next_species_id =
      root.member("next_species_id").integer<std::uint64_t>(1, AncestryLog::ID_LIMIT + 1);
  const auto hazard = root.member("hazard").integer<std::int64_t>();
  for (const std::string_view array : {"cells", "resource_points", "shelters", "sheltered",
                                       "ancestry", "representatives", "speciation_events"}) {
    (void)root.member(array).size();  // an array, emptied while parsing
  }
  // The birth log's widths, at the end of the run: every record's tick, every
  // newborn's id as a parent, every species a newborn can found.
  const RunReach reach = reach_of(tick, end_tick, parts.cells.size());
  expect_room("tick", tick, reach.ticks, "ticks to run", AncestryLog::TICK_LIMIT - 1);
  expect_room("next_id", next_id, reach.births, "births the run can make", AncestryLog::ID_LIMIT);
  expect_room("next_species_id", next_species_id, reach.births, "births the run can make",
              AncestryLog::ID_LIMIT + 1);
  check_references(parts, tick, next_id, next_species_id, reach);

  EntityId pilot_id = 0;
  const Field pilot_field = root.member("pilot");
  const world::cell_stage::PilotIntent pilot_intent = read_pilot(pilot_field, pilot_id);
  if (!pilot_field.is_null() && !is_living(parts.cells, pilot_id)) {
    pilot_field.member("id").refuse("is not a living cell");
  }

  CellWorld world(seed, 0);
  world.tick = tick;
  world.next_id = next_id;
  world.rng = sim::SeededRng{seed};
  world.hazard = hazard;
  world.next_species_id = next_species_id;
  world.pilot_id = pilot_id;
  world.pilot_intent = pilot_intent;
  world.resource_points = std::move(parts.resource_points);
  world.shelter_points = std::move(parts.shelters);
  world.sheltered = {parts.sheltered.begin(), parts.sheltered.end()};
  for (std::size_t i = 0; i < parts.ancestry.size(); ++i) {
    if (!world.ancestry.try_push_back(parts.ancestry[i])) {
      refuse(element_path("ancestry", i),
             "does not fit the birth log (ids and species below 2^40, ticks below 2^48)");
    }
  }
  world.representatives = std::move(parts.representatives);
  world.speciation_events = std::move(parts.speciation_events);
  for (LoadedCell& c : parts.cells) {
    world.alive.insert(c.id, {});
    world.cells.insert(c.id, c.hot, c.cold, std::move(c.genome));
  }
  // The expression cache is derived: it starts empty and fills on the first tick.
  return world;
}

// The parser's input from a TextSource: one buffer of the text at a time.
class SourceBuffer : public std::streambuf {
 public:
  explicit SourceBuffer(const TextSource& source) : source_(source) {}

 protected:
  int_type underflow() override {
    const std::size_t n = source_(buffer_.data(), buffer_.size());
    if (n == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
    return traits_type::to_int_type(buffer_.front());
  }

 private:
  const TextSource& source_;
  std::vector<char> buffer_ = std::vector<char>(std::size_t{1} << 16);
};

// Parses the text into the parts with `parse`, then builds the world.
template <typename Parse>
std::variant<CellWorld, LoadError> load_parsed(const Parse& parse, std::uint64_t end_tick) {
  try {
    Parts parts;
    DumpReader reader(parts);
    parse(reader);
    return build_world(reader.take_document(), std::move(parts), end_tick);
  } catch (const Refusal& refusal) {
    return LoadError{refusal.message};
  }
}

}  // namespace

LoadError oversized_dump() {
  return LoadError{"the dump is larger than " + std::to_string(MAX_DUMP_BYTES >> 20) + " MiB"};
}

std::variant<CellWorld, LoadError> load_dump(std::string_view text, std::uint64_t end_tick) {
  if (text.size() > MAX_DUMP_BYTES) return oversized_dump();
  return load_parsed([text](DumpReader& reader) { json::sax_parse(text, &reader); }, end_tick);
}

std::variant<CellWorld, LoadError> load_dump(const TextSource& source, std::uint64_t end_tick) {
  SourceBuffer buffer(source);
  std::istream text(&buffer);
  return load_parsed([&text](DumpReader& reader) { json::sax_parse(text, &reader); }, end_tick);
}

}  // namespace tavimor::world_io
