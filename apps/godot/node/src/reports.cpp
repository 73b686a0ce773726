#include "tavimor/node/reports.hpp"

#include <array>
#include <cstdint>

namespace tavimor::node {
namespace {

using genome::TargetKind;

// A parameter past the end of the table gives an empty word, never an out-of-range read.
std::string_view word_of(std::span<const std::string_view> words, std::uint8_t parameter) {
  return parameter < words.size() ? words[parameter] : std::string_view{};
}

// Arguments must be exactly one of these two types, because another integer type would make the
// call ambiguous. That is why append_gene widens the expression value first.
void append_number(std::string& out, std::int64_t value) { out += std::to_string(value); }
void append_number(std::string& out, std::uint64_t value) { out += std::to_string(value); }

void append_key(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

// Text is written without escaping, so it must hold no quotes, backslashes or control characters.
void append_string(std::string& out, std::string_view text) {
  out += '"';
  out += text;
  out += '"';
}

// Reduces the value to -1, 0 or 1; for example -5 gives 0 - 1 = -1.
std::int64_t sign_of(std::int8_t value) { return (value > 0) - (value < 0); }

void append_gene(std::string& out, const GeneSummary& summary) {
  out += '{';
  append_key(out, "class");
  append_string(out, genome::class_name(summary.protein_class));
  out += ',';
  append_key(out, "class_hex");
  append_string(out, genome::class_colour(summary.protein_class));
  out += ',';
  append_key(out, "targets");
  out += '[';
  for (std::size_t i = 0; i < summary.targets.size(); ++i) {
    if (i > 0) out += ',';
    append_string(out, describe_target(summary.targets[i]));
  }
  out += "],";
  append_key(out, "expression");
  append_number(out, std::int64_t{summary.expression});
  out += ',';
  append_key(out, "sign");
  append_number(out, sign_of(summary.sign));
  out += ',';
  append_key(out, "truncated");
  out += summary.truncated ? "true" : "false";
  out += '}';
}

void append_ancestor(std::string& out, const AncestryRecord& record) {
  out += '{';
  append_key(out, "id");
  append_number(out, record.id);
  out += ',';
  append_key(out, "species");
  append_number(out, record.species);
  out += ',';
  append_key(out, "birth_tick");
  append_number(out, record.birth_tick);
  out += '}';
}

// The comma goes before each item but the first, so an empty span gives "[]" and no trailing comma
// appears.
template <typename T, typename AppendOne>
std::string json_array(std::span<const T> items, AppendOne append_one) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    append_one(out, items[i]);
  }
  out += ']';
  return out;
}

// Locomotion names of the summary, "none" first; ties go to the earlier one.
constexpr std::array<std::string_view, 4> SUMMARY_MODE_NAMES = {"none", "cilia", "flagella",
                                                                "amoeboid"};

// Modes are shifted by one to make room for "none" at index 0: mode 0 becomes 1, and an unknown
// mode becomes 0. LOCOMOTION_NAMES may hold at most three names, or the index would run past the
// votes array.
std::size_t summary_mode_index(std::uint8_t mode) {
  return mode < genome::LOCOMOTION_NAMES.size() ? std::size_t{mode} + 1 : 0;
}

struct BandWords {
  std::string_view vision;
  std::string_view smell;
};

// Each limit belongs to the band above it: 49 is blind, 50 is dim and 300 is clear.
BandWords band_words(std::int64_t average) {
  if (average < 50) return {"blind", "no smell yet"};
  if (average < 300) return {"dim vision", "faint smell"};
  if (average < 700) return {"clear vision", "keen smell"};
  return {"sharp vision", "sharp smell"};
}

}  // namespace

std::string describe_target(genome::TargetTag tag) {
  std::string phrase;
  // There is no default case, so a kind outside these leaves the phrase empty.
  switch (tag.kind) {
    case TargetKind::Metabolism:
      phrase = word_of(genome::RESOURCE_NAMES, tag.parameter);
      phrase += " metabolism";
      break;
    case TargetKind::Sensing:
      phrase = word_of(genome::SENSE_NAMES, tag.parameter);
      phrase += " sensing";
      break;
    case TargetKind::Body:
      // Just the lowest bit decides: 3 gives body segments, 2 gives limbs.
      phrase = (tag.parameter & 1U) != 0 ? "body segments" : "limbs/appendages";
      break;
    case TargetKind::Movement:
      phrase = "movement (";
      phrase += word_of(genome::LOCOMOTION_NAMES, tag.parameter);
      phrase += ')';
      break;
    case TargetKind::Coloration:
      phrase = "display / coloration";
      break;
    case TargetKind::ToxinDefense:
      phrase = "toxin defense";
      break;
    case TargetKind::Armor:
      phrase = "armor";
      break;
  }
  return phrase;
}

std::string genes_json(std::span<const GeneSummary> summaries) {
  return json_array(summaries, append_gene);
}

std::string ancestry_json(std::span<const AncestryRecord> chain) {
  return json_array(chain, append_ancestor);
}

std::string traits_summary(std::size_t population,
                           std::span<const world::cell_stage::CellHot> cells) {
  if (population == 0) return {};
  std::array<std::size_t, SUMMARY_MODE_NAMES.size()> votes{};
  std::int64_t vision_sum = 0;
  std::int64_t smell_sum = 0;
  for (const world::cell_stage::CellHot& cell : cells) {
    const genome::Phenotype& phenotype = cell.phenotype;
    ++votes[summary_mode_index(phenotype.mode)];
    vision_sum += phenotype.vision;
    smell_sum += phenotype.smell;
  }
  const auto walked = static_cast<std::int64_t>(cells.size());
  const std::int64_t n = walked < 1 ? 1 : walked;
  std::size_t mode = 0;
  for (std::size_t i = 1; i < votes.size(); ++i) {
    if (votes[i] > votes[mode]) mode = i;
  }
  std::string out = "most common: ";
  out += SUMMARY_MODE_NAMES[mode];
  out += " \u00b7 ";
  out += band_words(vision_sum / n).vision;
  out += " \u00b7 ";
  out += band_words(smell_sum / n).smell;
  return out;
}

// The views refer to string literals, so they stay valid after the local array is gone.
std::string_view cell_mode_name(std::uint8_t mode) {
  constexpr std::array<std::string_view, 3> names = {"cilia", "flagella", "ameboid"};
  return mode < names.size() ? names[mode] : "none";
}

}  // namespace tavimor::node
