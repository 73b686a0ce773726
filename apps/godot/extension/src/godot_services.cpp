#include "godot_services.hpp"

#include <initializer_list>

#include "engine_interface.hpp"
#include "engine_values.hpp"

namespace tavimor::extension {
namespace {

// The engine fills no defaults on the typed path: every parameter is passed,
// floats as doubles, ints as 64 bits, bools as one byte.
constexpr gdx::Bool FILLED = 1;
constexpr gdx::Bool NO_ANTIALIASING = 0;

void call(gdx::MethodBindPtr method, gdx::ObjectPtr object, std::initializer_list<gdx::ConstTypePtr> arguments,
          gdx::TypePtr result = nullptr) {
  engine().object_method_bind_ptrcall(method, object, arguments.begin(), result);
}

// A PackedVector2Array made and destroyed by the engine.
class EnginePoints {
 public:
  EnginePoints(const EngineBinds& binds, std::span<const node::Vec2f> points) : binds_(&binds) {
    binds.packed_vector2_array_new(&storage_, nullptr);
    for (const node::Vec2f point : points) {
      const gdx::Vector2 value = to_engine(point);
      const gdx::ConstTypePtr arguments[] = {&value};
      gdx::Bool failed = 0;
      binds.packed_vector2_array_push_back(&storage_, arguments, &failed, 1);
    }
  }
  ~EnginePoints() { binds_->packed_vector2_array_destroy(&storage_); }
  EnginePoints(const EnginePoints&) = delete;
  EnginePoints& operator=(const EnginePoints&) = delete;

  [[nodiscard]] gdx::ConstTypePtr get() const { return &storage_; }

 private:
  const EngineBinds* binds_;
  gdx::PackedVector2ArrayStorage storage_{};
};

}  // namespace

node::Vec2f GodotServices::viewport_size() const {
  gdx::Rect2 rect{};
  call(binds_->get_viewport_rect, owner_, {}, &rect);
  return from_engine(rect.size);
}

std::optional<node::Vec2f> GodotServices::mouse_position() const {
  gdx::ObjectPtr viewport = nullptr;
  call(binds_->get_viewport, owner_, {}, &viewport);
  if (viewport == nullptr) return std::nullopt;
  gdx::Vector2 position{};
  call(binds_->get_mouse_position, viewport, {}, &position);
  return from_engine(position);
}

std::uint64_t GodotServices::ticks_msec() const {
  gdx::Int ticks = 0;
  call(binds_->get_ticks_msec, binds_->time, {}, &ticks);
  return static_cast<std::uint64_t>(ticks);
}

void GodotServices::queue_redraw() { call(binds_->queue_redraw, owner_, {}); }

void GodotServices::draw_rect(node::Vec2f position, node::Vec2f size, node::Colour colour) {
  const gdx::Rect2 rect{to_engine(position), to_engine(size)};
  const gdx::Color color = to_engine(colour);
  const gdx::Real width = node::THIN_LINE;
  call(binds_->draw_rect, owner_, {&rect, &color, &FILLED, &width, &NO_ANTIALIASING});
}

void GodotServices::draw_circle(node::Vec2f centre, float radius, node::Colour colour) {
  const gdx::Vector2 position = to_engine(centre);
  const gdx::Real engine_radius = radius;
  const gdx::Color color = to_engine(colour);
  const gdx::Real width = node::THIN_LINE;
  call(binds_->draw_circle, owner_, {&position, &engine_radius, &color, &FILLED, &width, &NO_ANTIALIASING});
}

void GodotServices::draw_arc(node::Vec2f centre, float radius, float start_angle, float end_angle,
                             std::int32_t point_count, node::Colour colour, float width) {
  const gdx::Vector2 position = to_engine(centre);
  const gdx::Real engine_radius = radius;
  const gdx::Real start = start_angle;
  const gdx::Real end = end_angle;
  const gdx::Int count = point_count;
  const gdx::Color color = to_engine(colour);
  const gdx::Real engine_width = width;
  call(binds_->draw_arc, owner_,
       {&position, &engine_radius, &start, &end, &count, &color, &engine_width, &NO_ANTIALIASING});
}

void GodotServices::draw_line(node::Vec2f from, node::Vec2f to, node::Colour colour, float width) {
  const gdx::Vector2 start = to_engine(from);
  const gdx::Vector2 end = to_engine(to);
  const gdx::Color color = to_engine(colour);
  const gdx::Real engine_width = width;
  call(binds_->draw_line, owner_, {&start, &end, &color, &engine_width, &NO_ANTIALIASING});
}

void GodotServices::draw_polyline(std::span<const node::Vec2f> points, node::Colour colour, float width) {
  const EnginePoints engine_points(*binds_, points);
  const gdx::Color color = to_engine(colour);
  const gdx::Real engine_width = width;
  call(binds_->draw_polyline, owner_, {engine_points.get(), &color, &engine_width, &NO_ANTIALIASING});
}

void GodotServices::draw_colored_polygon(std::span<const node::Vec2f> points, node::Colour colour) {
  const EnginePoints engine_points(*binds_, points);
  const EnginePoints no_uvs(*binds_, {});
  const gdx::Color color = to_engine(colour);
  const gdx::ObjectPtr no_texture = nullptr;
  call(binds_->draw_colored_polygon, owner_, {engine_points.get(), &color, no_uvs.get(), &no_texture});
}

node::Colour GodotServices::from_hsv(float hue, float saturation, float value) const {
  const gdx::Real h = hue;
  const gdx::Real s = saturation;
  const gdx::Real v = value;
  const gdx::Real alpha = 1.0;
  const gdx::ConstTypePtr arguments[] = {&h, &s, &v, &alpha};
  gdx::Color color{};
  binds_->color_from_hsv(nullptr, arguments, &color, 4);
  return from_engine(color);
}

}  // namespace tavimor::extension
