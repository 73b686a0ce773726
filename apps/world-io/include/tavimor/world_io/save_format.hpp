#pragma once
// A game's save: a first line naming the format and its version, one line of
// the node's own state, then the world as the runner dumps it, byte for byte.
// The runner loads a save as it loads a dump, and a save's world is what a
// replay or a bug report can carry on its own. docs/save-format.md has every
// field and the rules for a new version.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tavimor/world/cell_stage.hpp"
#include "tavimor/world_io/dump_loader.hpp"

namespace tavimor::world_io {

inline constexpr std::string_view SAVE_MAGIC = "tavimor-save";
// Raised whenever a field of the node's line or of the dump changes meaning;
// a build reads its own version and refuses any other by name.
inline constexpr std::uint32_t SAVE_VERSION = 1;

struct Point {
  float x = 0.0f;
  float y = 0.0f;
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

// What the node keeps beside its world that a player expects back. What only
// lasts a frame (the interpolation, headings, fading markers, a drag) is not
// kept.
struct SavedNode {
  std::uint64_t seed = 0;
  std::uint32_t founders = 0;
  bool auto_step = true;
  std::int64_t speed_multiplier = 1;
  bool script_pilot = false;
  Point script_direction;
  std::optional<std::uint64_t> selected;
  std::optional<std::uint64_t> followed;
  Point camera_center;
  float zoom = 1.0f;
  bool manual_camera = false;
  std::uint64_t species_founded_total = 0;
  friend bool operator==(const SavedNode&, const SavedNode&) = default;
};

// `dump_file` is the runner's dump file: state_dump and its newline.
[[nodiscard]] std::string write_save(const SavedNode& node, std::string_view dump_file);

// The runner's dump file of a world.
[[nodiscard]] std::string dump_file(const world::cell_stage::CellWorld& world);

struct LoadedSave {
  world::cell_stage::CellWorld world;
  // None for a plain dump.
  std::optional<SavedNode> node;
};

// How a refusal reaches a game: bytes that are no save's text at all (cut
// short, not JSON), or a save whose values are wrong, another version's
// among them. The message is one line naming the field either way.
enum class SaveProblem : std::uint8_t { Malformed, Invalid };

struct SaveError {
  SaveProblem problem = SaveProblem::Invalid;
  std::string message;
};

// A save, or a plain dump, which is a save's world alone. The world is
// checked as load_dump checks it against `end_tick`; the node's line against
// the world it comes with.
[[nodiscard]] std::variant<LoadedSave, SaveError> read_save(std::string_view bytes,
                                                            std::uint64_t end_tick);

}  // namespace tavimor::world_io
