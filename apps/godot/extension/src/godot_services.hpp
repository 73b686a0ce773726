#pragma once
// The node's engine services over one engine object (the node's owner).

#include <cstdint>
#include <optional>
#include <span>

#include "engine_binds.hpp"
#include "tavimor/node/engine_services.hpp"

namespace tavimor::extension {

class GodotServices final : public node::EngineServices {
 public:
  // The binds must outlive the services.
  GodotServices(gdx::ObjectPtr owner, const EngineBinds& binds) : owner_(owner), binds_(&binds) {}

  [[nodiscard]] node::Vec2f viewport_size() const override;
  [[nodiscard]] std::optional<node::Vec2f> mouse_position() const override;
  [[nodiscard]] std::uint64_t ticks_msec() const override;
  void queue_redraw() override;

  void draw_rect(node::Vec2f position, node::Vec2f size, node::Colour colour) override;
  void draw_circle(node::Vec2f centre, float radius, node::Colour colour) override;
  void draw_arc(node::Vec2f centre, float radius, float start_angle, float end_angle,
                std::int32_t point_count, node::Colour colour, float width) override;
  void draw_line(node::Vec2f from, node::Vec2f to, node::Colour colour, float width) override;
  void draw_polyline(std::span<const node::Vec2f> points, node::Colour colour, float width) override;
  void draw_colored_polygon(std::span<const node::Vec2f> points, node::Colour colour) override;

  [[nodiscard]] node::Colour from_hsv(float hue, float saturation, float value) const override;

 private:
  gdx::ObjectPtr owner_;
  const EngineBinds* binds_;
};

}  // namespace tavimor::extension
