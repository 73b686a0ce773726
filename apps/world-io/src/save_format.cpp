#include "tavimor/world_io/save_format.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "tavimor/world/state_dump.hpp"
#include "tavimor/world_io/refusal_text.hpp"

namespace tavimor::world_io {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 10> NODE_MEMBERS = {
    "seed",     "founders", "auto_step", "speed_multiplier",     "pilot_input", "script_direction",
    "selected", "followed", "camera",    "species_founded_total"};
constexpr std::array<std::string_view, 3> CAMERA_MEMBERS = {"center", "zoom", "manual"};
constexpr std::string_view POINTER_INPUT = "pointer";
constexpr std::string_view SCRIPT_INPUT = "script";

struct Refusal {
  SaveError error;
};

[[noreturn]] void refuse(const std::string& path, std::string_view problem,
                         SaveProblem kind = SaveProblem::Invalid) {
  throw Refusal{{kind, path + ": " + std::string(problem)}};
}

// One value of the node's line and the path that names it in messages.
class Member {
 public:
  Member(const json& value, std::string path) : value_(&value), path_(std::move(path)) {}

  template <std::size_t N>
  void expect_members(const std::array<std::string_view, N>& names) const {
    if (!value_->is_object()) refuse(path_, "is not an object");
    for (const auto& [key, value] : value_->items()) {
      if (std::find(names.begin(), names.end(), key) == names.end())
        refuse(path_ + "." + key, "is not a field of this version");
    }
  }

  [[nodiscard]] Member member(std::string_view name) const {
    const std::string path = path_ + "." + std::string(name);
    const auto found = value_->find(name);
    if (found == value_->end()) refuse(path, "is missing");
    return {*found, path};
  }

  [[nodiscard]] bool is_null() const { return value_->is_null(); }

  template <typename Integer>
  [[nodiscard]] Integer integer(Integer low = std::numeric_limits<Integer>::lowest(),
                                Integer high = std::numeric_limits<Integer>::max()) const {
    if (!value_->is_number_integer()) refuse(path_, "is not an integer");
    const bool in_range = value_->is_number_unsigned()
                              ? std::cmp_greater_equal(value_->get<std::uint64_t>(), low) &&
                                    std::cmp_less_equal(value_->get<std::uint64_t>(), high)
                              : std::cmp_greater_equal(value_->get<std::int64_t>(), low) &&
                                    std::cmp_less_equal(value_->get<std::int64_t>(), high);
    if (!in_range) {
      refuse(path_,
             "is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")");
    }
    return value_->get<Integer>();
  }

  [[nodiscard]] bool boolean() const {
    if (!value_->is_boolean()) refuse(path_, "is not true or false");
    return value_->get<bool>();
  }

  [[nodiscard]] std::string text() const {
    if (!value_->is_string()) refuse(path_, "is not a string");
    return value_->get<std::string>();
  }

  // A float the node can hold; every float reaches the text and back exactly.
  [[nodiscard]] float real() const {
    if (!value_->is_number()) refuse(path_, "is not a number");
    const double value = value_->get<double>();
    if (!std::isfinite(value) ||
        std::abs(value) > static_cast<double>(std::numeric_limits<float>::max()))
      refuse(path_, "is not a finite float");
    return static_cast<float>(value);
  }

  [[nodiscard]] Point point() const {
    if (!value_->is_array() || value_->size() != 2) refuse(path_, "is not an [x, y] pair");
    return {Member((*value_)[0], path_ + "[0]").real(), Member((*value_)[1], path_ + "[1]").real()};
  }

  // None, or an id the world has issued.
  [[nodiscard]] std::optional<std::uint64_t> cell_id(std::uint64_t next_id) const {
    if (is_null()) return std::nullopt;
    if (next_id == 0) refuse(path_, "is not null in a world that has issued no id");
    return integer<std::uint64_t>(0, next_id - 1);
  }

 private:
  const json* value_;
  std::string path_;
};

nlohmann::ordered_json point_json(Point p) { return nlohmann::ordered_json::array({p.x, p.y}); }

nlohmann::ordered_json id_json(const std::optional<std::uint64_t>& id) {
  return id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
}

std::string header_line() { return std::string(SAVE_MAGIC) + " " + std::to_string(SAVE_VERSION); }

// The line from `at` to its newline, and where the next one starts.
std::pair<std::string_view, std::size_t> line_at(std::string_view bytes, std::size_t at,
                                                 const std::string& path) {
  const std::size_t end = bytes.find('\n', at);
  if (end == std::string_view::npos) refuse(path, "has no end of line", SaveProblem::Malformed);
  return {bytes.substr(at, end - at), end + 1};
}

void expect_version(std::string_view header) {
  std::string_view version = header.substr(SAVE_MAGIC.size());
  if (version.starts_with(' ')) version.remove_prefix(1);
  if (version == std::to_string(SAVE_VERSION)) return;
  refuse("version", quoted(version) + " is not " + std::to_string(SAVE_VERSION) +
                        ", the version this build reads");
}

SavedNode read_node(std::string_view line, const world::cell_stage::CellWorld& world) {
  const json document = json::parse(line, nullptr, false);
  if (document.is_discarded()) refuse("node", "is not one line of JSON", SaveProblem::Malformed);
  const Member node(document, "node");
  node.expect_members(NODE_MEMBERS);
  SavedNode saved;
  saved.seed = node.member("seed").integer<std::uint64_t>();
  saved.founders =
      node.member("founders").integer<std::uint32_t>(0, world::cell_stage::POPULATION_CAP);
  saved.auto_step = node.member("auto_step").boolean();
  saved.speed_multiplier = node.member("speed_multiplier").integer<std::int64_t>(1);
  const Member input = node.member("pilot_input");
  const std::string input_name = input.text();
  if (input_name != POINTER_INPUT && input_name != SCRIPT_INPUT)
    refuse("node.pilot_input", "is not \"pointer\" or \"script\"");
  saved.script_pilot = input_name == SCRIPT_INPUT;
  saved.script_direction = node.member("script_direction").point();
  saved.selected = node.member("selected").cell_id(world.next_id);
  saved.followed = node.member("followed").cell_id(world.next_id);
  const Member camera = node.member("camera");
  camera.expect_members(CAMERA_MEMBERS);
  saved.camera_center = camera.member("center").point();
  saved.zoom = camera.member("zoom").real();
  if (!(saved.zoom > 0.0f)) refuse("node.camera.zoom", "is not above 0");
  saved.manual_camera = camera.member("manual").boolean();
  saved.species_founded_total = node.member("species_founded_total").integer<std::uint64_t>();
  return saved;
}

world::cell_stage::CellWorld read_world(std::string_view dump, std::uint64_t end_tick) {
  auto loaded = load_dump(dump, end_tick);
  if (auto* error = std::get_if<LoadError>(&loaded)) {
    // Told apart only once refused, so that a good save is parsed once.
    const SaveProblem kind = json::accept(dump) ? SaveProblem::Invalid : SaveProblem::Malformed;
    throw Refusal{{kind, std::move(error->message)}};
  }
  return std::move(std::get<world::cell_stage::CellWorld>(loaded));
}

LoadedSave read_lines(std::string_view bytes, std::uint64_t end_tick) {
  if (!bytes.starts_with(SAVE_MAGIC)) return {read_world(bytes, end_tick), std::nullopt};
  const auto [header, node_at] = line_at(bytes, 0, "version");
  expect_version(header);
  const auto [node_line, world_at] = line_at(bytes, node_at, "node");
  LoadedSave loaded{read_world(bytes.substr(world_at), end_tick), std::nullopt};
  loaded.node = read_node(node_line, loaded.world);
  return loaded;
}

}  // namespace

std::string write_save(const SavedNode& node, std::string_view dump_file) {
  // In the order the format lists them.
  const nlohmann::ordered_json line = {
      {"seed", node.seed},
      {"founders", node.founders},
      {"auto_step", node.auto_step},
      {"speed_multiplier", node.speed_multiplier},
      {"pilot_input", node.script_pilot ? SCRIPT_INPUT : POINTER_INPUT},
      {"script_direction", point_json(node.script_direction)},
      {"selected", id_json(node.selected)},
      {"followed", id_json(node.followed)},
      {"camera",
       {{"center", point_json(node.camera_center)},
        {"zoom", node.zoom},
        {"manual", node.manual_camera}}},
      {"species_founded_total", node.species_founded_total},
  };
  return header_line() + "\n" + line.dump() + "\n" + std::string(dump_file);
}

std::string dump_file(const world::cell_stage::CellWorld& world) {
  return world::cell_stage::state_dump(world) + "\n";
}

std::variant<LoadedSave, SaveError> read_save(std::string_view bytes, std::uint64_t end_tick) {
  if (bytes.size() > MAX_DUMP_BYTES)
    return SaveError{SaveProblem::Invalid, oversized_dump().message};
  try {
    return read_lines(bytes, end_tick);
  } catch (Refusal& refusal) {
    return std::move(refusal.error);
  }
}

}  // namespace tavimor::world_io
