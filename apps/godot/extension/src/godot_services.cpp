#include "godot_services.hpp"

#include <initializer_list>

#include "engine_interface.hpp"
#include "engine_values.hpp"

namespace tavimor::extension {
namespace {

// The engine fills no defaults on the typed path: every parameter is passed,
// floats as doubles, ints as 64 bits, bools as one byte.
void call(gdx::MethodBindPtr method, gdx::ObjectPtr object,
          std::initializer_list<gdx::ConstTypePtr> arguments, gdx::TypePtr result = nullptr) {
  engine().object_method_bind_ptrcall(method, object, arguments.begin(), result);
}

}  // namespace

GodotServices::GodotServices(gdx::ObjectPtr owner, const EngineBinds& binds)
    : owner_(owner),
      binds_(&binds),
      rendering_server_([] {
        const OwnedStringName name("RenderingServer");
        return engine().global_get_singleton(name.get());
      }()),
      indices_(binds.int32_array),
      points_(binds.vector2_array),
      colours_(binds.color_array),
      no_uvs_(binds.vector2_array),
      no_bones_(binds.int32_array),
      no_weights_(binds.float32_array) {}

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

node::FrameArrays GodotServices::resize(std::size_t vertices, std::size_t indices) {
  return {points_.resize<node::Vec2f>(vertices, engine().packed_vector2_array_operator_index),
          colours_.resize<node::Colour>(vertices, engine().packed_color_array_operator_index),
          indices_.resize<std::int32_t>(indices, engine().packed_int32_array_operator_index)};
}

void GodotServices::draw_triangles(std::span<const node::Vec2f> points,
                                   std::span<const node::Colour> colours,
                                   std::span<const std::int32_t> indices) {
  if (indices.empty() || rendering_server_ == nullptr) return;
  gdx::Rid item{};
  call(binds_->get_canvas_item, owner_, {}, &item);
  // A frame written in our arrays is there already; any other is copied in.
  if (points.data() != points_.data() || points.size() != points_.size()) {
    indices_.fill(indices, engine().packed_int32_array_operator_index);
    points_.fill(points, engine().packed_vector2_array_operator_index);
    colours_.fill(colours, engine().packed_color_array_operator_index);
  }
  const gdx::Rid no_texture{};
  const gdx::Int every_index = -1;
  call(binds_->add_triangle_array, rendering_server_,
       {&item, indices_.get(), points_.get(), colours_.get(), no_uvs_.get(), no_bones_.get(),
        no_weights_.get(), &no_texture, &every_index});
}

}  // namespace tavimor::extension
