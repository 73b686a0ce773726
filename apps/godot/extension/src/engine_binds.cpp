#include "engine_binds.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "engine_hashes.hpp"
#include "engine_interface.hpp"
#include "tavimor/node/canvas.hpp"

namespace tavimor::extension {
namespace {

using gdx::EngineMethod;

// Pairs an engine method with the EngineBinds field that receives it, through a pointer to member,
// so one loop can fill them all.
struct MethodSlot {
  const EngineMethod& method;
  gdx::MethodBindPtr EngineBinds::*slot;
};

// A method bind field needs a row here: without one it stays null and nothing reports it as
// missing.
constexpr std::array METHOD_SLOTS{
    MethodSlot{gdx::bind::canvas_item_get_viewport_rect, &EngineBinds::get_viewport_rect},
    MethodSlot{gdx::bind::canvas_item_queue_redraw, &EngineBinds::queue_redraw},
    MethodSlot{gdx::bind::canvas_item_get_canvas_item, &EngineBinds::get_canvas_item},
    MethodSlot{gdx::bind::rendering_server_mesh_create, &EngineBinds::mesh_create},
    MethodSlot{gdx::bind::rendering_server_mesh_clear, &EngineBinds::mesh_clear},
    MethodSlot{gdx::bind::rendering_server_mesh_add_surface, &EngineBinds::mesh_add_surface},
    MethodSlot{gdx::bind::rendering_server_canvas_item_add_mesh, &EngineBinds::add_mesh},
    MethodSlot{gdx::bind::rendering_server_free_rid, &EngineBinds::free_rid},
    MethodSlot{gdx::bind::node_get_viewport, &EngineBinds::get_viewport},
    MethodSlot{gdx::bind::viewport_get_mouse_position, &EngineBinds::get_mouse_position},
    MethodSlot{gdx::bind::time_get_ticks_msec, &EngineBinds::get_ticks_msec},
    MethodSlot{gdx::bind::input_event_is_pressed, &EngineBinds::is_pressed},
    MethodSlot{gdx::bind::input_event_mouse_get_position, &EngineBinds::mouse_get_position},
    MethodSlot{gdx::bind::input_event_mouse_button_get_button_index,
               &EngineBinds::get_button_index},
    MethodSlot{gdx::bind::input_event_mouse_button_is_double_click, &EngineBinds::is_double_click},
    MethodSlot{gdx::bind::object_notification, &EngineBinds::notification},
    MethodSlot{gdx::bind::object_emit_signal, &EngineBinds::emit_signal},
};

struct ClassTagSlot {
  std::string_view class_name;
  void* EngineBinds::*slot;
};

constexpr std::array CLASS_TAG_SLOTS{
    ClassTagSlot{"InputEventMouseMotion", &EngineBinds::mouse_motion_tag},
    ClassTagSlot{"InputEventMouseButton", &EngineBinds::mouse_button_tag},
};

constexpr std::string_view TIME_SINGLETON = "Time";

// Gives text such as "Object.emit_signal (hash N)", so a report shows which signature was asked
// for and not just which name.
std::string method_words(const EngineMethod& method) {
  return std::string(method.class_name) + "." + method.method + " (hash " +
         std::to_string(method.hash) + ")";
}

template <typename Value>
void note_if_missing(const Value& value, std::string what, std::vector<std::string>& missing) {
  if (value == nullptr) missing.push_back(std::move(what));
}

// The frame's colours come from our own conversion; it must give exactly the
// engine's Color.from_hsv, or the picture would drift from the engine's.
// Every hue the cells use (whole degrees), finer steps between, and the
// saturations and values the drawing uses with their extremes.
std::optional<std::string> first_hsv_difference(gdx::PtrBuiltInMethod from_hsv) {
  constexpr std::array<float, 5> SATURATIONS{0.0f, 0.55f, 0.65f, 0.85f, 1.0f};
  constexpr std::array<float, 5> VALUES{0.0f, 0.5f, 0.82f, 0.9f, 1.0f};
  std::vector<float> hues;
  // 360 whole degrees and 1001 finer steps make 1361 hues; with 5 saturations and 5 values that is
  // 34025 colours when none differs.
  hues.reserve(360 + 1001);
  for (int degree = 0; degree < 360; ++degree) hues.push_back(static_cast<float>(degree) / 360.0f);
  // The end is included, so hue 1.0 is tested too; the degree loop stops at 359/360.
  for (int step = 0; step <= 1000; ++step) hues.push_back(static_cast<float>(step) / 1000.0f);
  for (const float hue : hues) {
    for (const float saturation : SATURATIONS) {
      for (const float value : VALUES) {
        const gdx::Real h = hue;
        const gdx::Real s = saturation;
        const gdx::Real v = value;
        const gdx::Real alpha = 1.0;
        const gdx::ConstTypePtr arguments[] = {&h, &s, &v, &alpha};
        gdx::Color engine_colour{};
        // The method is static, so there is no base object to pass; 4 is the number of arguments.
        from_hsv(nullptr, arguments, &engine_colour, 4);
        const node::Colour ours = node::hsv_colour(hue, saturation, value);
        using Bits = std::array<std::uint32_t, 4>;
        // Compares bits rather than float values, so even 0.0 against -0.0 counts as a difference.
        // The cast also requires both colour types to be exactly four 32-bit words, or it does not
        // compile.
        if (std::bit_cast<Bits>(engine_colour) != std::bit_cast<Bits>(ours)) {
          // Worded as a thing the engine lacks, because the text joins the list of missing items.
          // The first difference ends the search.
          return "Color.from_hsv equal to our own at h " + std::to_string(hue) + ", s " +
                 std::to_string(saturation) + ", v " + std::to_string(value);
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace

LookedUpBinds look_up_engine_binds() {
  const EngineInterface& e = engine();
  LookedUpBinds found;
  EngineBinds& binds = found.binds;
  for (const MethodSlot& entry : METHOD_SLOTS) {
    const OwnedStringName class_name(entry.method.class_name);
    const OwnedStringName method(entry.method.method);
    binds.*entry.slot =
        e.classdb_get_method_bind(class_name.get(), method.get(), entry.method.hash);
    note_if_missing(binds.*entry.slot, "method bind " + method_words(entry.method), found.missing);
  }
  const auto builtin = [&](gdx::VariantType type, const EngineMethod& method) {
    const OwnedStringName name(method.method);
    gdx::PtrBuiltInMethod found_method =
        e.variant_get_ptr_builtin_method(type, name.get(), method.hash);
    note_if_missing(found_method, "builtin method " + method_words(method), found.missing);
    return found_method;
  };
  binds.color_from_hsv = builtin(gdx::VariantType::color, gdx::builtin::color_from_hsv);
  const auto constructor = [&](gdx::VariantType type, std::string_view name) {
    gdx::PtrConstructor made = e.variant_get_ptr_constructor(type, 0);
    note_if_missing(made, std::string(name) + " constructor", found.missing);
    return made;
  };
  const auto destructor = [&](gdx::VariantType type, std::string_view name) {
    gdx::PtrDestructor made = e.variant_get_ptr_destructor(type);
    note_if_missing(made, std::string(name) + " destructor", found.missing);
    return made;
  };
  const auto to_variant = [&](gdx::VariantType type, std::string_view name) {
    gdx::VariantFromTypeConstructorFunc made = e.get_variant_from_type_constructor(type);
    note_if_missing(made, "Variant from " + std::string(name), found.missing);
    return made;
  };
  binds.byte_array = {
      constructor(gdx::VariantType::packed_byte_array, "PackedByteArray"),
      destructor(gdx::VariantType::packed_byte_array, "PackedByteArray"),
      builtin(gdx::VariantType::packed_byte_array, gdx::builtin::packed_byte_array_resize),
      builtin(gdx::VariantType::packed_byte_array, gdx::builtin::packed_byte_array_size)};
  binds.dictionary = {constructor(gdx::VariantType::dictionary, "Dictionary"),
                      destructor(gdx::VariantType::dictionary, "Dictionary"),
                      to_variant(gdx::VariantType::integer, "int"),
                      to_variant(gdx::VariantType::string, "String"),
                      to_variant(gdx::VariantType::aabb, "AABB"),
                      to_variant(gdx::VariantType::packed_byte_array, "PackedByteArray"),
                      to_variant(gdx::VariantType::vector2, "Vector2")};
  binds.int64_array = {
      constructor(gdx::VariantType::packed_int64_array, "PackedInt64Array"),
      destructor(gdx::VariantType::packed_int64_array, "PackedInt64Array"),
      builtin(gdx::VariantType::packed_int64_array, gdx::builtin::packed_int64_array_resize),
      builtin(gdx::VariantType::packed_int64_array, gdx::builtin::packed_int64_array_size)};
  binds.signal_arguments = {to_variant(gdx::VariantType::string_name, "StringName"),
                            binds.dictionary.int_variant};
  for (const ClassTagSlot& entry : CLASS_TAG_SLOTS) {
    const OwnedStringName class_name(entry.class_name);
    binds.*entry.slot = e.classdb_get_class_tag(class_name.get());
    note_if_missing(binds.*entry.slot, "class tag " + std::string(entry.class_name), found.missing);
  }
  const OwnedStringName time_name(TIME_SINGLETON);
  binds.time = e.global_get_singleton(time_name.get());
  note_if_missing(binds.time, "singleton " + std::string(TIME_SINGLETON), found.missing);
  if (binds.color_from_hsv != nullptr) {
    if (std::optional<std::string> differs = first_hsv_difference(binds.color_from_hsv)) {
      found.missing.push_back(*differs);
    }
  }
  return found;
}

}  // namespace tavimor::extension
