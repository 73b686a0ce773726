// The state dump: one line of JSON with no spaces, keys in a fixed order,
// integers in plain decimal, null for a missing store entry.

#include "tavimor/world/state_dump.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tavimor/domain/hash.hpp"

namespace tavimor::world::cell_stage {

namespace {

// Appends JSON pieces; a comma goes before every member or element but the
// first of its object or array.
class JsonLine {
 public:
  JsonLine& open_object() { return open('{'); }
  JsonLine& close_object() { return close('}'); }
  JsonLine& open_array() { return open('['); }
  JsonLine& close_array() { return close(']'); }

  JsonLine& key(std::string_view name) {
    separate();
    text_ += '"';
    text_ += name;
    text_ += "\":";
    after_key_ = true;
    return *this;
  }

  template <typename Integer>
  JsonLine& number(Integer v) {
    return raw(std::to_string(v));
  }
  JsonLine& boolean(bool v) { return raw(v ? "true" : "false"); }
  JsonLine& null() { return raw("null"); }
  JsonLine& string(std::string_view s) {
    separate();
    text_ += '"';
    text_ += s;
    text_ += '"';
    return *this;
  }
  template <typename T, typename Write>
  JsonLine& optional(const T* value, Write&& write) {
    if (value == nullptr) return null();
    write(*value);
    return *this;
  }

  [[nodiscard]] std::string take() { return std::move(text_); }

 private:
  JsonLine& open(char bracket) {
    separate();
    text_ += bracket;
    first_ = true;
    return *this;
  }
  JsonLine& close(char bracket) {
    text_ += bracket;
    first_ = false;
    return *this;
  }
  JsonLine& raw(std::string_view token) {
    separate();
    text_ += token;
    return *this;
  }
  void separate() {
    if (after_key_) {
      after_key_ = false;
    } else if (!first_) {
      text_ += ',';
    }
    first_ = false;
  }

  std::string text_;
  bool first_ = true;
  bool after_key_ = false;
};

std::string base_letters(const genome::Sequence& bases) {
  static constexpr std::string_view LETTERS = "ACGU";
  std::string letters;
  letters.reserve(bases.size());
  for (const genome::Base b : bases) letters += LETTERS[static_cast<std::size_t>(b) & 3u];
  return letters;
}

void write_genome(JsonLine& json, const genome::Genome& g) {
  json.open_object().key("seed").number(g.seed).key("ploidy").number(unsigned{g.ploidy});
  json.key("sets").open_array();
  for (const auto& set : g.chromosome_sets) {
    json.open_array();
    for (const genome::Chromosome& chromosome : set) {
      json.open_array();
      for (const genome::Gene& gene : chromosome.genes) {
        json.open_object()
            .key("id").number(gene.id)
            .key("promoter").string(base_letters(gene.promoter))
            .key("coding").string(base_letters(gene.coding))
            .close_object();
      }
      json.close_array();
    }
    json.close_array();
  }
  json.close_array().close_object();
}

void write_phenotype(JsonLine& json, const genome::Phenotype& p) {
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

template <typename Integer>
void write_optional_number(JsonLine& json, const Integer* value) {
  json.optional(value, [&](Integer v) { json.number(v); });
}

// Both coordinates come from one store entry, so they are null together.
void write_pair(JsonLine& json, std::string_view x, std::string_view y, const Vec2i* v) {
  json.key(x).optional(v, [&](Vec2i p) { json.number(p.x); });
  json.key(y).optional(v, [&](Vec2i p) { json.number(p.y); });
}

void write_cell(JsonLine& json, const CellWorld& world, EntityId id, std::int64_t energy) {
  json.open_object().key("id").number(id).key("energy").number(energy);
  json.key("species");
  write_optional_number(json, world.species.get(id));
  write_pair(json, "x", "y", world.positions.get(id));
  write_pair(json, "vx", "vy", world.velocities.get(id));
  json.key("birth_tick");
  write_optional_number(json, world.birth_ticks.get(id));
  json.key("generation");
  write_optional_number(json, world.generations.get(id));
  json.key("surplus");
  write_optional_number(json, world.surplus.get(id));
  json.key("phenotype").optional(world.phenotypes.get(id),
                                 [&](const genome::Phenotype& p) { write_phenotype(json, p); });
  json.key("genome").optional(world.genomes.get(id),
                              [&](const genome::Genome& g) { write_genome(json, g); });
  json.close_object();
}

void write_pilot(JsonLine& json, const CellWorld& world) {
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

void write_resource_point(JsonLine& json, const ResourcePoint& p) {
  json.open_object()
      .key("x").number(p.x)
      .key("y").number(p.y)
      .key("amount").number(p.amount)
      .key("kind").number(unsigned{static_cast<std::uint8_t>(p.kind)})
      .key("renewable").boolean(p.renewable)
      .close_object();
}

void write_optional_id(JsonLine& json, const std::optional<std::uint64_t>& id) {
  if (id) {
    json.number(*id);
  } else {
    json.null();
  }
}

template <typename T, typename Write>
void write_array(JsonLine& json, std::string_view name, const T& items, Write&& write) {
  json.key(name).open_array();
  for (const auto& item : items) write(item);
  json.close_array();
}

}  // namespace

std::string state_dump(const CellWorld& world) {
  JsonLine json;
  json.open_object()
      .key("tick").number(world.world.tick)
      .key("seed").number(world.world.seed)
      .key("next_id").number(world.world.next_id)
      .key("next_species_id").number(world.next_species_id)
      .key("hazard").number(world.hazard)
      .key("pilot");
  write_pilot(json, world);
  write_array(json, "cells", world.energy.iter(),
              [&](const auto& entry) { write_cell(json, world, entry.first, entry.second); });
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
    json.open_object().key("species").number(r.species).key("genome");
    write_genome(json, r.genome);
    json.close_object();
  });
  write_array(json, "speciation_events", world.speciation_events, [&](const SpeciationEvent& e) {
    json.open_object().key("parent");
    write_optional_id(json, e.parent);
    json.key("tick").number(e.tick).key("species").number(e.species)
        .key("founder").number(e.founder).close_object();
  });
  json.close_object();
  return json.take();
}

std::string dump_digest(std::string_view dump) {
  const hash::Digest digest = hash::keccak256(
      {reinterpret_cast<const std::uint8_t*>(dump.data()), dump.size()});
  static constexpr std::string_view HEX = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < 8; ++i) {
    text += HEX[static_cast<std::size_t>(digest[i] >> 4)];
    text += HEX[static_cast<std::size_t>(digest[i] & 0x0F)];
  }
  return text;
}

std::string state_digest(const CellWorld& world) { return dump_digest(state_dump(world)); }

WideInt energy_total(const CellWorld& world) {
  WideInt total = 0;
  for (const auto& entry : world.energy.iter()) total += entry.second;
  return total;
}

}  // namespace tavimor::world::cell_stage
