// Real dumps with one field changed at a time, across types and extremes,
// each given to the loader: a refusal must be one line that names a field,
// and a dump it accepts must load back from its own dump and run, under the
// world's invariant checks in the asan build, through its next birth, death
// (or cull), dawn and full dish, or a bounded number of ticks.
//
//   build-asan/bin/tavimor_dump_mutations [--every K] [--ticks N] [DUMP...]
//
// Besides the dumps named, it always mutates a full dish a few ticks before
// dawn, where births, culls and the dawn come within the bound. In each
// array it changes the first, a middle and the last element, the same shape
// repeated; --every K keeps one field in K (CTest runs a short sample). With
// no --every, every field of those elements: for the two corpus dumps and a
// dump of tick 3000, some 11000 mutations, a quarter of an hour under asan.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world/state_dump.hpp"
#include "tavimor/world_io/dump_loader.hpp"

namespace {

using nlohmann::json;
using tavimor::world::cell_stage::CellWorld;
using tavimor::world::cell_stage::state_dump;
using tavimor::world_io::load_dump;
using tavimor::world_io::LoadError;

// One value of each type and the integers at the edges of the usual widths.
std::vector<std::optional<json>> replacements() {
  std::vector<std::optional<json>> values = {
      json(0),
      json(-1),
      json(std::uint64_t{1} << 31),
      json(std::uint64_t{std::numeric_limits<std::uint32_t>::max()}),
      json(std::uint64_t{1} << 40),
      json(std::uint64_t{1} << 48),
      json(std::uint64_t{1} << 53),
      json(std::uint64_t{1} << 63),
      json(std::numeric_limits<std::uint64_t>::max()),
      json("a string"),
      json(nullptr),
      json::array(),
      json::object(),
  };
  values.emplace_back(std::nullopt);  // removed
  return values;
}

// The fields to change: every member and element below the top, but in an
// array only the first, a middle and the last element are entered.
void collect_fields(const json& value, const json::json_pointer& at,
                    std::vector<json::json_pointer>& fields) {
  if (value.is_object()) {
    for (const auto& [name, member] : value.items()) {
      fields.push_back(at / name);
      collect_fields(member, at / name, fields);
    }
  } else if (value.is_array() && !value.empty()) {
    const std::set<std::size_t> entered = {0, value.size() / 2, value.size() - 1};
    for (const std::size_t i : entered) {
      fields.push_back(at / i);
      collect_fields(value[i], at / i, fields);
    }
  }
}

void apply(json& dump, const json::json_pointer& field, const std::optional<json>& value) {
  if (value) {
    dump[field] = *value;
    return;
  }
  json& parent = dump[field.parent_pointer()];
  if (parent.is_array()) {
    parent.erase(std::stoul(field.back()));
  } else {
    parent.erase(field.back());
  }
}

// "cells[3].genome: ..." or "the dump: lacks the member 'tick'": the text
// before the first ": " is a path from a top-level member, or the whole dump
// with a top-level member named in quotes.
bool names_a_field(const std::string& message, const json& original) {
  if (message.find('\n') != std::string::npos) return false;
  const std::size_t colon = message.find(": ");
  if (colon == std::string::npos) return false;
  const std::string path = message.substr(0, colon);
  if (path == "the dump") {
    for (const auto& [name, member] : original.items()) {
      if (message.find("'" + name + "'") != std::string::npos) return true;
    }
    return false;
  }
  const std::size_t end = path.find_first_of(".[");
  return original.contains(path.substr(0, end));
}

struct Tally {
  std::size_t tried = 0;
  std::size_t refused = 0;
  std::size_t accepted = 0;
  std::size_t births = 0;  // accepted dumps whose run reached one
  std::size_t deaths = 0;
  std::size_t dawns = 0;
  std::size_t full_dishes = 0;
  std::size_t failures = 0;
};

void fail(Tally& tally, const std::string& where, const std::string& what) {
  ++tally.failures;
  std::fprintf(stderr, "dump_mutations: %s: %s\n", where.c_str(), what.c_str());
}

// Runs to the end tick the loader was given, or until every event was seen.
void run_accepted(CellWorld& world, std::uint64_t end_tick, Tally& tally) {
  bool birth = false;
  bool death = false;
  bool dawn = false;
  bool full = false;
  while (world.tick < end_tick && !(birth && death && dawn && full)) {
    const bool night = !world.is_daytime();
    world.step();
    birth = birth || world.last_tick.births > 0;
    death = death || world.last_tick.deaths + world.last_tick.culls > 0;
    dawn = dawn || (night && world.is_daytime());
    full = full || world.cells.size() == tavimor::world::cell_stage::POPULATION_CAP;
  }
  tally.births += birth ? 1 : 0;
  tally.deaths += death ? 1 : 0;
  tally.dawns += dawn ? 1 : 0;
  tally.full_dishes += full ? 1 : 0;
}

void try_mutant(const json& original, const json& mutant, const std::string& where,
                std::uint64_t ticks, Tally& tally) {
  ++tally.tried;
  const std::string text = mutant.dump();
  const json& tick = mutant.contains("tick") ? mutant["tick"] : json();
  const std::uint64_t end_tick =
      (tick.is_number_unsigned() ? tick.get<std::uint64_t>() : 0) + ticks;
  auto result = load_dump(text, end_tick);
  if (const auto* error = std::get_if<LoadError>(&result)) {
    ++tally.refused;
    if (!names_a_field(error->message, original))
      fail(tally, where, "refused as: " + error->message);
    return;
  }
  ++tally.accepted;
  CellWorld& world = std::get<CellWorld>(result);
  const std::string own = state_dump(world);
  auto reloaded = load_dump(own, end_tick);
  if (!std::holds_alternative<CellWorld>(reloaded) ||
      state_dump(std::get<CellWorld>(reloaded)) != own) {
    fail(tally, where, "accepted, but its own dump does not load back to itself");
    return;
  }
  run_accepted(world, end_tick, tally);
}

void mutate(const json& original, const std::string& name, std::size_t every, std::uint64_t ticks,
            Tally& tally) {
  std::vector<json::json_pointer> fields;
  collect_fields(original, json::json_pointer(), fields);
  const std::vector<std::optional<json>> values = replacements();
  for (std::size_t f = 0; f < fields.size(); f += every) {
    for (const std::optional<json>& value : values) {
      json mutant = original;
      apply(mutant, fields[f], value);
      const std::string where =
          name + " " + fields[f].to_string() + " = " + (value ? value->dump() : "(removed)");
      try_mutant(original, mutant, where, ticks, tally);
    }
  }
}

// A full dish under a strong feeding, its clock set to shortly before dawn.
json near_dawn() {
  constexpr std::uint64_t DAWN = 6 * tavimor::world::cell_stage::TICKS_PER_HOUR;
  CellWorld world(0xC0FFEE5EED, tavimor::world::cell_stage::POPULATION_CAP);
  world.hazard = -4000;
  world.tick = DAWN - 40;
  for (int i = 0; i < 22; ++i) world.step();
  return json::parse(state_dump(world));
}

int usage() {
  std::fputs("usage: tavimor_dump_mutations [--every K] [--ticks N] [DUMP...]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t every = 1;
  std::uint64_t ticks = 30;
  std::vector<std::pair<std::string, json>> dumps = {{"near-dawn", near_dawn()}};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--every" || arg == "--ticks") && i + 1 < argc) {
      const unsigned long long n = std::stoull(argv[++i]);
      if (n == 0) return usage();
      (arg == "--every" ? every : ticks) = n;
    } else if (arg.starts_with("--")) {
      return usage();
    } else {
      std::ifstream file{std::string(arg)};
      const std::string text{std::istreambuf_iterator<char>(file), {}};
      const json parsed = json::parse(text, nullptr, false);
      if (!file || !parsed.is_object()) {
        std::fprintf(stderr, "dump_mutations: '%s' is no dump\n", argv[i]);
        return 2;
      }
      dumps.emplace_back(std::string(arg), parsed);
    }
  }
  Tally tally;
  for (const auto& [name, dump] : dumps) mutate(dump, name, every, ticks, tally);
  std::printf(
      "dump_mutations: %zu mutations: %zu refused by name, %zu accepted and run (%zu to a birth, "
      "%zu to a death, %zu to a dawn, %zu to a full dish); %zu failures\n",
      tally.tried, tally.refused, tally.accepted, tally.births, tally.deaths, tally.dawns,
      tally.full_dishes, tally.failures);
  return tally.failures == 0 ? 0 : 1;
}
