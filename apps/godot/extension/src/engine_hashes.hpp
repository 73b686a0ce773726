// Every engine method this library calls, with the hash that selects its
// signature. The hashes come from the extension API that Godot 4.6.3 reports
// (`godot --dump-extension-api`). Later engines keep answering older hashes
// through their compatibility lists, but an engine that does not know a hash
// prints "Method 'C.m' has changed and no compatibility fallback has been
// provided" and hands back a null bind. So these hashes make the library need
// 4.6: compatibility_minimum in the .gdextension file must stay at the version
// below, and every bind must be checked for null when it is looked up.
//
// How each call is made (ptrcall form, which all but Object.emit_signal use):
//   - args is an array of pointers, one per declared parameter; defaults are NOT
//     filled in by the engine, so every parameter is passed explicitly.
//   - float parameters point at a double, int and enum parameters at an int64_t,
//     bool at a one-byte value, Vector2/Rect2/Color at their plain structs,
//     Packed*Array and RID at engine-constructed storage (an RID is its 64-bit id).
//   - an Object parameter points at a variable holding the object pointer (null
//     for "no texture"); an Object result is written as an object pointer into
//     *r_ret.
//   - a virtual callback receiving an object (the InputEvent of _unhandled_input)
//     gets args[0] pointing at a reference; ref_get_object turns it into the
//     object pointer.
#pragma once

#include <cstdint>

namespace tavimor::gdx {

inline constexpr char hashes_engine_version[] = "4.6.3.stable";
inline constexpr char hashes_compatibility_minimum[] = "4.6";

struct EngineMethod {
  const char* class_name;
  const char* method;
  std::int64_t hash;
};

// Method binds fetched with classdb_get_method_bind and called with
// object_method_bind_ptrcall. Parameters as the engine declares them.
namespace bind {
// (): Rect2, const
inline constexpr EngineMethod canvas_item_get_viewport_rect{"CanvasItem", "get_viewport_rect",
                                                            1639390495};
// ()
inline constexpr EngineMethod canvas_item_queue_redraw{"CanvasItem", "queue_redraw", 3218959716};
// (): RID, const; the canvas item the node draws into
inline constexpr EngineMethod canvas_item_get_canvas_item{"CanvasItem", "get_canvas_item",
                                                          2944877500};
// Called on the RenderingServer singleton:
// (): RID
inline constexpr EngineMethod rendering_server_mesh_create{"RenderingServer", "mesh_create",
                                                           529393457};
// (mesh: RID)
inline constexpr EngineMethod rendering_server_mesh_clear{"RenderingServer", "mesh_clear",
                                                          2722037293};
// (mesh: RID, surface: Dictionary); the surface's keys as mesh_get_surface answers them
inline constexpr EngineMethod rendering_server_mesh_add_surface{"RenderingServer",
                                                                "mesh_add_surface", 1217542888};
// (item: RID, mesh: RID, transform: Transform2D = identity, modulate: Color = white,
//  texture: RID = RID())
inline constexpr EngineMethod rendering_server_canvas_item_add_mesh{
    "RenderingServer", "canvas_item_add_mesh", 316450961};
// (rid: RID)
inline constexpr EngineMethod rendering_server_free_rid{"RenderingServer", "free_rid", 2722037293};
// (): Viewport, const; null outside the tree
inline constexpr EngineMethod node_get_viewport{"Node", "get_viewport", 3596683776};
// (): Vector2, const
inline constexpr EngineMethod viewport_get_mouse_position{"Viewport", "get_mouse_position",
                                                          3341600327};
// (): int (uint64 metadata), const; called on the Time singleton
inline constexpr EngineMethod time_get_ticks_msec{"Time", "get_ticks_msec", 3905245786};
// (): bool, const
inline constexpr EngineMethod input_event_is_pressed{"InputEvent", "is_pressed", 36873697};
// (): Vector2, const
inline constexpr EngineMethod input_event_mouse_get_position{"InputEventMouse", "get_position",
                                                             3341600327};
// (): MouseButton as int (1 left, 4 wheel up, 5 wheel down), const
inline constexpr EngineMethod input_event_mouse_button_get_button_index{
    "InputEventMouseButton", "get_button_index", 1132662608};
// (): bool, const
inline constexpr EngineMethod input_event_mouse_button_is_double_click{"InputEventMouseButton",
                                                                       "is_double_click", 36873697};
// (signal: StringName, ...): Error, vararg; called with object_method_bind_call,
// the arguments as variants
inline constexpr EngineMethod object_emit_signal{"Object", "emit_signal", 4047867050};
// (what: int (int32 metadata), reversed: bool = false); used to send POSTINITIALIZE
inline constexpr EngineMethod object_notification{"Object", "notification", 4023243586};
// (): bool, const; called on the Engine singleton
inline constexpr EngineMethod engine_is_editor_hint{"Engine", "is_editor_hint", 36873697};
// (): MainLoop, const; called on the Engine singleton; null until the engine starts its main loop
inline constexpr EngineMethod engine_get_main_loop{"Engine", "get_main_loop", 1016888095};
}  // namespace bind

// Builtin-type methods fetched with variant_get_ptr_builtin_method.
namespace builtin {
// static (h: float, s: float, v: float, alpha: float = 1.0): Color
inline constexpr EngineMethod color_from_hsv{"Color", "from_hsv", 1573799446};
// (new_size: int): int
inline constexpr EngineMethod packed_byte_array_resize{"PackedByteArray", "resize", 848867239};
// (new_size: int): int
inline constexpr EngineMethod packed_int64_array_resize{"PackedInt64Array", "resize", 848867239};
// (): int, const
inline constexpr EngineMethod packed_byte_array_size{"PackedByteArray", "size", 3173160232};
// (): int, const
inline constexpr EngineMethod packed_int64_array_size{"PackedInt64Array", "size", 3173160232};
}  // namespace builtin

// Virtual callbacks the engine asks our get_virtual for; it passes these hashes,
// and a mismatch means the engine expects a different signature.
namespace virtuals {
// ()
inline constexpr EngineMethod node_ready{"Node", "_ready", 3218959716};
// (delta: float as double)
inline constexpr EngineMethod node_process{"Node", "_process", 373806689};
// ()
inline constexpr EngineMethod canvas_item_draw{"CanvasItem", "_draw", 3218959716};
// (event: InputEvent, required)
inline constexpr EngineMethod node_unhandled_input{"Node", "_unhandled_input", 3754044979};
}  // namespace virtuals

}  // namespace tavimor::gdx
