// The state dump: one line of JSON with no spaces, keys in a fixed order,
// integers in plain decimal, null for a value a cell does not have yet.

#include "tavimor/world/state_dump.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tavimor/domain/hash.hpp"

namespace tavimor::world::cell_stage {

namespace {

// Where the text goes: into a string, or straight into the digest's hash.
class TextOut {
 public:
  // JsonLine needs only these two forms of put from its target, and HashOut offers the same pair.
  void put(char c) { text_ += c; }
  void put(std::string_view piece) { text_ += piece; }
  // Moves the text out, so it must be the last call on this object.
  [[nodiscard]] std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// Hashes the same bytes that TextOut would collect, in the same order, so state_digest can match
// dump_digest of the full text without building it.
class HashOut {
 public:
  void put(char c) { hasher_.update(static_cast<std::uint8_t>(c)); }
  void put(std::string_view piece) {
    hasher_.update({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
  }
  [[nodiscard]] hash::Digest finish() { return hasher_.finish(); }

 private:
  hash::Keccak256 hasher_;
};

// Appends JSON pieces; a comma goes before every member or element but the
// first of its object or array.
template <typename Out>
class JsonLine {
 public:
  // Keeps a reference, so the target must outlive the writer.
  explicit JsonLine(Out& out) : out_(out) {}

  JsonLine& open_object() { return open('{'); }
  JsonLine& close_object() { return close('}'); }
  JsonLine& open_array() { return open('['); }
  JsonLine& close_array() { return close(']'); }

  // The comma is settled before the name, and after_key_ then keeps the value that follows from
  // getting one of its own. Each key must be followed by exactly one value. The name is not
  // escaped.
  JsonLine& key(std::string_view name) {
    separate();
    out_.put('"');
    out_.put(name);
    out_.put("\":");
    after_key_ = true;
    return *this;
  }

  template <typename Integer>
  JsonLine& number(Integer v) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
    return raw({digits.data(), static_cast<std::size_t>(end - digits.data())});
  }
  JsonLine& boolean(bool v) { return raw(v ? "true" : "false"); }
  JsonLine& null() { return raw("null"); }
  JsonLine& string(std::string_view s) {
    separate();
    out_.put('"');
    out_.put(s);
    out_.put('"');
    return *this;
  }
  // Bases as the letters A, C, G, U, in quotes.
  JsonLine& letters(const genome::Sequence& bases) {
    separate();
    out_.put('"');
    for (const genome::Base b : bases) {
      out_.put(genome::BASE_LETTERS[static_cast<std::size_t>(b) & 3u]);
    }
    out_.put('"');
    return *this;
  }

 private:
  JsonLine& open(char bracket) {
    // The comma in front of the bracket belongs to the enclosing level, so it is settled before
    // first_ is set for the new one.
    separate();
    out_.put(bracket);
    first_ = true;
    return *this;
  }
  JsonLine& close(char bracket) {
    out_.put(bracket);
    // The closed object or array is itself an element of the level around it, so whatever follows
    // there needs a comma, even after an empty one. This is why a single flag is enough and no
    // stack of levels is kept.
    first_ = false;
    return *this;
  }
  JsonLine& raw(std::string_view token) {
    separate();
    out_.put(token);
    return *this;
  }
  // For {"a":[1,2]} the key is first and gets no comma, the bracket follows a key and gets none, 1
  // is first in its array, and 2 gets the comma. Both flags are cleared on the way, so this must
  // run exactly once per key or value.
  void separate() {
    if (after_key_) {
      after_key_ = false;
    } else if (!first_) {
      out_.put(',');
    }
    first_ = false;
  }

  Out& out_;
  bool first_ = true;
  bool after_key_ = false;
};

// Each key stands with its value on a line, in the order of the dump.
// clang-format off
template <typename Json>
void write_genome(Json& json, const genome::Genome& g) {
  json.open_object().key("seed").number(g.seed).key("ploidy").number(unsigned{g.ploidy});
  json.key("sets").open_array();
  // Nested as sets, then chromosomes, then genes; an empty level is written as [] and keeps its
  // place, so the position of each set and chromosome can be read back.
  for (const auto& set : g.chromosome_sets) {
    json.open_array();
    for (const genome::Chromosome& chromosome : set) {
      json.open_array();
      for (const genome::Gene& gene : chromosome.genes) {
        json.open_object()
            .key("id").number(gene.id)
            .key("promoter").letters(gene.promoter)
            .key("coding").letters(gene.coding)
            .close_object();
      }
      json.close_array();
    }
    json.close_array();
  }
  json.close_array().close_object();
}

template <typename Json>
void write_phenotype(Json& json, const genome::Phenotype& p) {
  json.open_object()
      .key("metabolic_shortfall").number(p.metabolic_shortfall)
      .key("temperature_sense").number(p.temperature_sense)
      .key("pigment").number(p.pigment)
      .key("pattern_seed").number(p.pattern_seed)
      .key("body").number(p.body)
      .key("organelles").number(unsigned{p.organelles})
      .key("limbs").number(unsigned{p.limbs})
      .key("symmetry").number(unsigned{p.symmetry})
      .key("vision").number(p.vision)
      .key("hearing").number(p.hearing)
      .key("smell").number(p.smell)
      .key("speed").number(p.speed)
      .key("mode").number(unsigned{p.mode})
      .close_object();
}

template <typename Json, typename Integer>
void write_optional_number(Json& json, const std::optional<Integer>& value) {
  if (value) {
    json.number(*value);
  } else {
    json.null();
  }
}

template <typename Json>
void write_cell(Json& json, const CellTable& cells, std::size_t row) {
  const CellHot& hot = cells.hot()[row];
  const CellCold& cold = cells.cold()[row];
  json.open_object().key("id").number(cells.id(row)).key("energy").number(hot.energy);
  json.key("species");
  write_optional_number(json, cold.species);
  json.key("x").number(hot.position.x).key("y").number(hot.position.y);
  json.key("vx").number(hot.velocity.x).key("vy").number(hot.velocity.y);
  json.key("birth_tick").number(cold.birth_tick);
  json.key("generation").number(cold.generation);
  json.key("surplus");
  write_optional_number(json, hot.surplus);
  json.key("phenotype");
  write_phenotype(json, hot.phenotype);
  json.key("genome");
  write_genome(json, cells.genome(row));
  json.close_object();
}

// Fills in the value after the "pilot" key, so each path writes exactly one. The dx and dy are
// written only for a move: set_pilot_intent leaves old ones behind when it goes idle, and writing
// them would make equal idle states look different.
template <typename Json>
void write_pilot(Json& json, const CellWorld& world) {
  const PilotIntent& intent = world.pilot_intent;
  if (intent.kind == PilotIntent::Kind::None) {
    json.null();
    return;
  }
  json.open_object().key("id").number(world.pilot_id);
  if (intent.kind == PilotIntent::Kind::Idle) {
    json.key("intent").string("idle");
  } else {
    json.key("intent").string("move").key("dx").number(intent.dx).key("dy").number(intent.dy);
  }
  json.close_object();
}

template <typename Json>
void write_resource_point(Json& json, const ResourcePoint& p) {
  json.open_object()
      .key("x").number(p.x)
      .key("y").number(p.y)
      .key("amount").number(p.amount)
      .key("kind").number(unsigned{static_cast<std::uint8_t>(p.kind)})
      .key("renewable").boolean(p.renewable)
      .close_object();
}

// Keeps a missing id apart from an id of 0, which is written as a number.
template <typename Json>
void write_optional_id(Json& json, const std::optional<std::uint64_t>& id) {
  if (id) {
    json.number(*id);
  } else {
    json.null();
  }
}

// The callback must write one value per item; an empty collection gives [].
template <typename Json, typename T, typename Write>
void write_array(Json& json, std::string_view name, const T& items, Write&& write) {
  json.key(name).open_array();
  for (const auto& item : items) write(item);
  json.close_array();
}

template <typename Out>
void write_state(Out& out, const CellWorld& world) {
  JsonLine<Out> json(out);
  json.open_object()
      .key("tick").number(world.tick)
      .key("seed").number(world.seed)
      .key("next_id").number(world.next_id)
      .key("next_species_id").number(world.next_species_id)
      .key("hazard").number(world.hazard)
      .key("pilot");
  write_pilot(json, world);
  json.key("cells").open_array();
  for (std::size_t row = 0; row < world.cells.size(); ++row) write_cell(json, world.cells, row);
  json.close_array();
  write_array(json, "resource_points", world.resource_points,
              [&](const ResourcePoint& p) { write_resource_point(json, p); });
  write_array(json, "shelters", world.shelter_points, [&](Vec2i s) {
    json.open_array().number(s.x).number(s.y).close_array();
  });
  std::vector<EntityId> sheltered(world.sheltered.begin(), world.sheltered.end());
  std::sort(sheltered.begin(), sheltered.end());
  write_array(json, "sheltered", sheltered, [&](EntityId id) { json.number(id); });
  write_array(json, "ancestry", world.ancestry, [&](const AncestryRecord& r) {
    json.open_object().key("parent");
    write_optional_id(json, r.parent);
    json.key("id").number(r.id).key("species").number(r.species)
        .key("birth_tick").number(r.birth_tick).close_object();
  });
  write_array(json, "representatives", world.representatives, [&](const Representative& r) {
    json.open_object().key("species").number(r.species()).key("genome");
    write_genome(json, r.genome());
    json.close_object();
  });
  write_array(json, "speciation_events", world.speciation_events, [&](const SpeciationEvent& e) {
    json.open_object().key("parent");
    write_optional_id(json, e.parent);
    json.key("tick").number(e.tick).key("species").number(e.species)
        .key("founder").number(e.founder).close_object();
  });
  json.close_object();
}
// clang-format on

std::string leading_hex(const hash::Digest& digest) {
  static constexpr std::string_view HEX = "0123456789abcdef";
  std::string text;
  // Eight bytes give 16 digits, the high half of each byte first: 0x3A becomes 3a.
  for (std::size_t i = 0; i < 8; ++i) {
    text += HEX[static_cast<std::size_t>(digest[i] >> 4)];
    text += HEX[static_cast<std::size_t>(digest[i] & 0x0F)];
  }
  return text;
}

}  // namespace

std::string state_dump(const CellWorld& world) {
  TextOut out;
  write_state(out, world);
  return out.take();
}

// Takes a dump that is already at hand; state_digest goes straight from the world and needs no
// text.
std::string dump_digest(std::string_view dump) {
  return leading_hex(
      hash::keccak256({reinterpret_cast<const std::uint8_t*>(dump.data()), dump.size()}));
}

// The dump's bytes go into the hash as they are written, never held whole.
std::string state_digest(const CellWorld& world) {
  HashOut out;
  write_state(out, world);
  return leading_hex(out.finish());
}

WideInt energy_total(const CellWorld& world) {
  WideInt total = 0;
  for (const CellHot& cell : world.cells.hot()) total += cell.energy;
  return total;
}

}  // namespace tavimor::world::cell_stage
