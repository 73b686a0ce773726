#pragma once
// What the node needs from the engine, as plain values and one interface of our
// own. The binding implements it over the engine object and converts types;
// nothing on this side knows the engine.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "tavimor/node/canvas.hpp"

namespace tavimor::node {

inline constexpr std::int64_t MOUSE_BUTTON_LEFT = 1;
inline constexpr std::int64_t MOUSE_BUTTON_WHEEL_UP = 4;
inline constexpr std::int64_t MOUSE_BUTTON_WHEEL_DOWN = 5;

// Positions are viewport pixels, the space the node draws in.
struct MouseMotion {
  Vec2f position;
};

struct MouseButton {
  std::int64_t button_index = 0;
  bool pressed = false;
  bool double_click = false;
  Vec2f position;
};

// Events of other kinds never reach the node; the binding drops them.
using InputEvent = std::variant<MouseMotion, MouseButton>;

// Where a frame is written in place, so it reaches the engine without a
// copy: points and colours (one each per vertex) and triangle indices.
struct FrameArrays {
  Vec2f* points = nullptr;
  PackedColour* colours = nullptr;
  std::int32_t* indices = nullptr;
};

class FrameStorage {
 public:
  virtual ~FrameStorage() = default;
  // Makes the arrays exactly this long, keeping the values written in the
  // part that stays, and answers where they start now (they may move; an
  // empty array may answer null). Earlier answers are void afterwards.
  virtual FrameArrays resize(std::size_t vertices, std::size_t indices) = 0;
};

class EngineServices {
 public:
  virtual ~EngineServices() = default;

  [[nodiscard]] virtual Vec2f viewport_size() const = 0;
  // None when the node has no viewport.
  [[nodiscard]] virtual std::optional<Vec2f> mouse_position() const = 0;
  // Milliseconds since the engine started; never decreases.
  [[nodiscard]] virtual std::uint64_t ticks_msec() const = 0;
  virtual void queue_redraw() = 0;
  // One line in the engine's error output: what stopped a script method.
  virtual void report_error(std::string_view method, std::string_view problem) = 0;

  // Storage the engine lends for the frames it is handed in draw_triangles;
  // null when the frame is kept in our own memory.
  [[nodiscard]] virtual FrameStorage* frame_storage() { return nullptr; }
  // A whole frame at once: triangles (indices in threes) over vertices that
  // each carry their colour, painted in index order in the node's own pixel
  // coordinates and blended by alpha. Not called for an empty frame.
  virtual void draw_triangles(std::span<const Vec2f> points, std::span<const PackedColour> colours,
                              std::span<const std::int32_t> indices) = 0;
};

}  // namespace tavimor::node
