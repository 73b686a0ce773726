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
  GodotServices(gdx::ObjectPtr owner, const EngineBinds& binds);

  [[nodiscard]] node::Vec2f viewport_size() const override;
  [[nodiscard]] std::optional<node::Vec2f> mouse_position() const override;
  [[nodiscard]] std::uint64_t ticks_msec() const override;
  void queue_redraw() override;

  void draw_triangles(std::span<const node::Vec2f> points, std::span<const node::Colour> colours,
                      std::span<const std::int32_t> indices) override;

 private:
  gdx::ObjectPtr owner_;
  const EngineBinds* binds_;
  // The engine registers it only after the extension's Scene level, so each
  // node asks for it when it is made.
  gdx::ObjectPtr rendering_server_;
};

}  // namespace tavimor::extension
