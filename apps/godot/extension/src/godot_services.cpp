#include "godot_services.hpp"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "engine_interface.hpp"
#include "engine_values.hpp"
#include "method_calls.hpp"

namespace tavimor::extension {
namespace {

// Our vertices are the engine's two floats byte for byte, our colours its
// four bytes.
// NOLINTNEXTLINE(misc-redundant-expression): the two sides are different types.
static_assert(sizeof(node::Vec2f) == sizeof(gdx::Vector2) && sizeof(node::PackedColour) == 4);

// RenderingServer.ArrayFormat: positions, colours and indices, positions of
// two floats, in the layout of the engine's current mesh format.
constexpr gdx::Int ARRAY_FORMAT_VERTEX = 1LL << 0;
constexpr gdx::Int ARRAY_FORMAT_COLOR = 1LL << 3;
constexpr gdx::Int ARRAY_FORMAT_INDEX = 1LL << 12;
constexpr gdx::Int ARRAY_FLAG_USE_2D_VERTICES = 1LL << 25;
constexpr gdx::Int ARRAY_FLAG_FORMAT_VERSION_2 = 1LL << 35;
constexpr gdx::Int SURFACE_FORMAT = ARRAY_FORMAT_VERTEX | ARRAY_FORMAT_COLOR | ARRAY_FORMAT_INDEX |
                                    ARRAY_FLAG_USE_2D_VERTICES | ARRAY_FLAG_FORMAT_VERSION_2;
constexpr gdx::Int PRIMITIVE_TRIANGLES = 3;
// The engine reads two-byte indices when a surface has at most this many vertices.
constexpr std::size_t MOST_VERTICES_FOR_SHORT_INDICES = 65536;
// Bounds that hold any frame: the engine clips what lies outside the view.
constexpr gdx::Aabb EVERYWHERE{{-1.0e6f, -1.0e6f, 0.0f}, {2.0e6f, 2.0e6f, 0.0f}};

// The engine fills no defaults on the typed path: every parameter is passed,
// floats as doubles, ints as 64 bits, bools as one byte.
void call(gdx::MethodBindPtr method, gdx::ObjectPtr object,
          std::initializer_list<gdx::ConstTypePtr> arguments, gdx::TypePtr result = nullptr) {
  engine().object_method_bind_ptrcall(method, object, arguments.begin(), result);
}

// A Dictionary of the mesh surface's keys, made for one call.
class SurfaceDictionary : public EngineValue<gdx::DictionaryStorage, DictionaryBinds> {
 public:
  using EngineValue::EngineValue;

  // `value` points at a value of the type `to_variant` takes.
  void put(std::string_view key, gdx::VariantFromTypeConstructorFunc to_variant,
           gdx::TypePtr value) {
    put_in_dictionary(*binds_, &storage_, key, to_variant, value);
  }
  void put(std::string_view key, gdx::Int value) { put(key, binds_->int_variant, &value); }

  [[nodiscard]] gdx::ConstTypePtr get() const { return &storage_; }
};

}  // namespace

std::uint8_t* EngineBytes::resize(std::size_t size) {
  const auto engine_size = static_cast<gdx::Int>(size);
  const gdx::ConstTypePtr arguments[] = {&engine_size};
  gdx::Int error = 0;
  binds_->resize(&storage_, arguments, &error, 1);
  first_ = size == 0 ? nullptr : engine().packed_byte_array_operator_index(&storage_, 0);
  return first_;
}

GodotServices::GodotServices(gdx::ObjectPtr owner, const EngineBinds& binds)
    : owner_(owner),
      binds_(&binds),
      rendering_server_([] {
        const OwnedStringName name("RenderingServer");
        return engine().global_get_singleton(name.get());
      }()),
      vertices_(binds.byte_array),
      colours_(binds.byte_array),
      indices_(binds.byte_array) {
  if (rendering_server_ != nullptr) call(binds.mesh_create, rendering_server_, {}, &mesh_);
}

GodotServices::~GodotServices() {
  if (mesh_.id != 0) call(binds_->free_rid, rendering_server_, {&mesh_});
}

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

void GodotServices::report_error(std::string_view method, std::string_view problem) {
  const ErrorReport report = error_report(method, problem);
  extension::report_error(report.line, report.function.c_str());
}

// The last frame's surface goes first: the engine lets go of the arrays it
// was made of, and they are written in place instead of copied.
node::FrameArrays GodotServices::resize(std::size_t vertices, std::size_t indices) {
  if (mesh_.id != 0) call(binds_->mesh_clear, rendering_server_, {&mesh_});
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the engine's bytes hold our values.
  return {
      reinterpret_cast<node::Vec2f*>(vertices_.resize(vertices * sizeof(node::Vec2f))),
      reinterpret_cast<node::PackedColour*>(colours_.resize(vertices * sizeof(node::PackedColour))),
      reinterpret_cast<std::int32_t*>(indices_.resize(indices * sizeof(std::int32_t)))};
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
}

void GodotServices::draw_triangles(std::span<const node::Vec2f> points,
                                   std::span<const node::PackedColour> colours,
                                   std::span<const std::int32_t> indices) {
  if (indices.empty() || mesh_.id == 0) return;
  // A frame written in our arrays is there already; any other is copied in.
  if (static_cast<const void*>(points.data()) != vertices_.data() ||
      static_cast<const void*>(colours.data()) != colours_.data()) {
    const node::FrameArrays arrays = resize(points.size(), indices.size());
    std::copy(points.begin(), points.end(), arrays.points);
    std::copy(colours.begin(), colours.end(), arrays.colours);
    std::copy(indices.begin(), indices.end(), arrays.indices);
  }
  add_surface(points.size(), indices.size());
  gdx::Rid item{};
  call(binds_->get_canvas_item, owner_, {}, &item);
  const gdx::Transform2D identity{{1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}};
  const gdx::Color white{1.0f, 1.0f, 1.0f, 1.0f};
  const gdx::Rid no_texture{};
  call(binds_->add_mesh, rendering_server_, {&item, &mesh_, &identity, &white, &no_texture});
}

// Indices become two bytes where the vertices allow, narrowed in place: each
// short lands at or before the int it is read from.
void GodotServices::add_surface(std::size_t vertex_count, std::size_t index_count) {
  if (vertex_count <= MOST_VERTICES_FOR_SHORT_INDICES) {
    std::uint8_t* bytes = indices_.resize(index_count * sizeof(std::int32_t));
    for (std::size_t i = 0; i < index_count; ++i) {
      std::int32_t index = 0;
      std::memcpy(&index, bytes + 4 * i, sizeof index);
      const auto short_index = static_cast<std::uint16_t>(index);
      std::memcpy(bytes + 2 * i, &short_index, sizeof short_index);
    }
    indices_.resize(index_count * sizeof(std::uint16_t));
  }
  const DictionaryBinds& d = binds_->dictionary;
  SurfaceDictionary surface(d);
  gdx::Aabb bounds = EVERYWHERE;
  surface.put("primitive", PRIMITIVE_TRIANGLES);
  surface.put("format", SURFACE_FORMAT);
  surface.put("vertex_data", d.byte_array_variant, vertices_.get());
  surface.put("attribute_data", d.byte_array_variant, colours_.get());
  surface.put("vertex_count", static_cast<gdx::Int>(vertex_count));
  surface.put("index_data", d.byte_array_variant, indices_.get());
  surface.put("index_count", static_cast<gdx::Int>(index_count));
  surface.put("aabb", d.aabb_variant, &bounds);
  call(binds_->mesh_add_surface, rendering_server_, {&mesh_, surface.get()});
}

}  // namespace tavimor::extension
