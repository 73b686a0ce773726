#include "engine_binds.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "engine_hashes.hpp"
#include "engine_interface.hpp"

namespace tavimor::extension {
namespace {

using gdx::EngineMethod;

struct MethodSlot {
  const EngineMethod& method;
  gdx::MethodBindPtr EngineBinds::*slot;
};

constexpr std::array METHOD_SLOTS{
    MethodSlot{gdx::bind::canvas_item_get_viewport_rect, &EngineBinds::get_viewport_rect},
    MethodSlot{gdx::bind::canvas_item_queue_redraw, &EngineBinds::queue_redraw},
    MethodSlot{gdx::bind::canvas_item_draw_rect, &EngineBinds::draw_rect},
    MethodSlot{gdx::bind::canvas_item_draw_circle, &EngineBinds::draw_circle},
    MethodSlot{gdx::bind::canvas_item_draw_arc, &EngineBinds::draw_arc},
    MethodSlot{gdx::bind::canvas_item_draw_line, &EngineBinds::draw_line},
    MethodSlot{gdx::bind::canvas_item_draw_polyline, &EngineBinds::draw_polyline},
    MethodSlot{gdx::bind::canvas_item_draw_colored_polygon, &EngineBinds::draw_colored_polygon},
    MethodSlot{gdx::bind::node_get_viewport, &EngineBinds::get_viewport},
    MethodSlot{gdx::bind::viewport_get_mouse_position, &EngineBinds::get_mouse_position},
    MethodSlot{gdx::bind::time_get_ticks_msec, &EngineBinds::get_ticks_msec},
    MethodSlot{gdx::bind::input_event_is_pressed, &EngineBinds::is_pressed},
    MethodSlot{gdx::bind::input_event_mouse_get_position, &EngineBinds::mouse_get_position},
    MethodSlot{gdx::bind::input_event_mouse_button_get_button_index, &EngineBinds::get_button_index},
    MethodSlot{gdx::bind::input_event_mouse_button_is_double_click, &EngineBinds::is_double_click},
    MethodSlot{gdx::bind::object_notification, &EngineBinds::notification},
};

struct BuiltinSlot {
  const EngineMethod& method;
  gdx::VariantType type;
  gdx::PtrBuiltInMethod EngineBinds::*slot;
};

constexpr std::array BUILTIN_SLOTS{
    BuiltinSlot{gdx::builtin::color_from_hsv, gdx::VariantType::color, &EngineBinds::color_from_hsv},
    BuiltinSlot{gdx::builtin::packed_vector2_array_push_back, gdx::VariantType::packed_vector2_array,
                &EngineBinds::packed_vector2_array_push_back},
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

std::string method_words(const EngineMethod& method) {
  return std::string(method.class_name) + "." + method.method + " (hash " +
         std::to_string(method.hash) + ")";
}

template <typename Value>
void note_if_missing(const Value& value, std::string what, std::vector<std::string>& missing) {
  if (value == nullptr) missing.push_back(std::move(what));
}

}  // namespace

LookedUpBinds look_up_engine_binds() {
  const EngineInterface& e = engine();
  LookedUpBinds found;
  EngineBinds& binds = found.binds;
  for (const MethodSlot& entry : METHOD_SLOTS) {
    const OwnedStringName class_name(entry.method.class_name);
    const OwnedStringName method(entry.method.method);
    binds.*entry.slot = e.classdb_get_method_bind(class_name.get(), method.get(), entry.method.hash);
    note_if_missing(binds.*entry.slot, "method bind " + method_words(entry.method), found.missing);
  }
  for (const BuiltinSlot& entry : BUILTIN_SLOTS) {
    const OwnedStringName method(entry.method.method);
    binds.*entry.slot = e.variant_get_ptr_builtin_method(entry.type, method.get(), entry.method.hash);
    note_if_missing(binds.*entry.slot, "builtin method " + method_words(entry.method), found.missing);
  }
  for (const ClassTagSlot& entry : CLASS_TAG_SLOTS) {
    const OwnedStringName class_name(entry.class_name);
    binds.*entry.slot = e.classdb_get_class_tag(class_name.get());
    note_if_missing(binds.*entry.slot, "class tag " + std::string(entry.class_name), found.missing);
  }
  binds.packed_vector2_array_new = e.variant_get_ptr_constructor(gdx::VariantType::packed_vector2_array, 0);
  note_if_missing(binds.packed_vector2_array_new, "PackedVector2Array constructor", found.missing);
  binds.packed_vector2_array_destroy = e.variant_get_ptr_destructor(gdx::VariantType::packed_vector2_array);
  note_if_missing(binds.packed_vector2_array_destroy, "PackedVector2Array destructor", found.missing);
  const OwnedStringName time_name(TIME_SINGLETON);
  binds.time = e.global_get_singleton(time_name.get());
  note_if_missing(binds.time, "singleton " + std::string(TIME_SINGLETON), found.missing);
  return found;
}

}  // namespace tavimor::extension
