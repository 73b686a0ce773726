#pragma once
// A stand-in for the engine that the node's benchmarks run against.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tavimor/node/engine_services.hpp"

namespace tavimor::node::bench {

// Counts every call the node makes into the engine and the size of what it
// hands over, and keeps nothing.
class CountingEngine final : public EngineServices {
 public:
  std::int64_t calls = 0;
  std::int64_t vertices = 0;
  std::int64_t triangles = 0;

  [[nodiscard]] Vec2f viewport_size() const override { return count(Vec2f{1280.0f, 720.0f}); }
  [[nodiscard]] std::optional<Vec2f> mouse_position() const override { return count(std::nullopt); }
  [[nodiscard]] Transform2f canvas_transform() const override { return count(Transform2f{}); }
  [[nodiscard]] bool pointer_over_gui() const override { return count(false); }
  [[nodiscard]] std::uint64_t ticks_msec() const override { return count(std::uint64_t{1000}); }
  void queue_redraw() override { ++calls; }
  void report_error(std::string_view, std::string_view) override {}
  void draw_triangles(std::span<const Vec2f> points, std::span<const PackedColour>,
                      std::span<const std::int32_t> indices) override {
    ++calls;
    vertices += static_cast<std::int64_t>(points.size());
    triangles += static_cast<std::int64_t>(indices.size() / 3);
  }

 private:
  template <typename Value>
  Value count(Value value) const {
    ++const_cast<CountingEngine*>(this)->calls;
    return value;
  }
};

}  // namespace tavimor::node::bench
