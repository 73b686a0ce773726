#include "godot_services.hpp"

#include <cstring>
#include <initializer_list>

#include "engine_interface.hpp"
#include "engine_values.hpp"

namespace tavimor::extension {
namespace {

// The engine fills no defaults on the typed path: every parameter is passed,
// floats as doubles, ints as 64 bits, bools as one byte.
void call(gdx::MethodBindPtr method, gdx::ObjectPtr object, std::initializer_list<gdx::ConstTypePtr> arguments,
          gdx::TypePtr result = nullptr) {
  engine().object_method_bind_ptrcall(method, object, arguments.begin(), result);
}

// Our vertices and colours are the engine's values byte for byte, so whole
// arrays are copied at once.
static_assert(sizeof(node::Vec2f) == sizeof(gdx::Vector2) && alignof(node::Vec2f) == alignof(gdx::Vector2));
static_assert(sizeof(node::Colour) == sizeof(gdx::Color) && alignof(node::Colour) == alignof(gdx::Color));

// A Packed*Array made and destroyed by the engine.
class EngineArray {
 public:
  explicit EngineArray(const PackedArrayBinds& binds) : binds_(&binds) { binds.make(&storage_, nullptr); }
  ~EngineArray() { binds_->destroy(&storage_); }
  EngineArray(const EngineArray&) = delete;
  EngineArray& operator=(const EngineArray&) = delete;

  // Sized once, then written through the pointer the engine hands out for
  // its first element: one copy instead of an append per value.
  template <typename Value, typename OperatorIndex>
  void fill(std::span<const Value> values, OperatorIndex operator_index) {
    const auto size = static_cast<gdx::Int>(values.size());
    const gdx::ConstTypePtr arguments[] = {&size};
    gdx::Int error = 0;
    binds_->resize(&storage_, arguments, &error, 1);
    if (!values.empty()) std::memcpy(operator_index(&storage_, 0), values.data(), values.size_bytes());
  }

  [[nodiscard]] gdx::ConstTypePtr get() const { return &storage_; }

 private:
  const PackedArrayBinds* binds_;
  gdx::PackedArrayStorage storage_{};
};

}  // namespace

GodotServices::GodotServices(gdx::ObjectPtr owner, const EngineBinds& binds)
    : owner_(owner), binds_(&binds), rendering_server_([] {
        const OwnedStringName name("RenderingServer");
        return engine().global_get_singleton(name.get());
      }()) {}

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

void GodotServices::draw_triangles(std::span<const node::Vec2f> points, std::span<const node::Colour> colours,
                                   std::span<const std::int32_t> indices) {
  if (indices.empty() || rendering_server_ == nullptr) return;
  gdx::Rid item{};
  call(binds_->get_canvas_item, owner_, {}, &item);
  EngineArray engine_indices(binds_->int32_array);
  engine_indices.fill(indices, engine().packed_int32_array_operator_index);
  EngineArray engine_points(binds_->vector2_array);
  engine_points.fill(points, engine().packed_vector2_array_operator_index);
  EngineArray engine_colours(binds_->color_array);
  engine_colours.fill(colours, engine().packed_color_array_operator_index);
  const EngineArray no_uvs(binds_->vector2_array);
  const EngineArray no_bones(binds_->int32_array);
  const EngineArray no_weights(binds_->float32_array);
  const gdx::Rid no_texture{};
  const gdx::Int every_index = -1;
  call(binds_->add_triangle_array, rendering_server_,
       {&item, engine_indices.get(), engine_points.get(), engine_colours.get(), no_uvs.get(), no_bones.get(),
        no_weights.get(), &no_texture, &every_index});
}

}  // namespace tavimor::extension
