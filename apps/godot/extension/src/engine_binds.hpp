#pragma once
// Every engine method, builtin operation, class tag and singleton the node's
// services call, looked up once at the Scene level and kept until it ends.

#include <string>
#include <vector>

#include "gdextension_abi.hpp"

namespace tavimor::extension {

// Making, sizing and freeing one kind of Packed*Array.
struct PackedArrayBinds {
  gdx::PtrConstructor make = nullptr;  // the empty array
  gdx::PtrDestructor destroy = nullptr;
  gdx::PtrBuiltInMethod resize = nullptr;
  gdx::PtrBuiltInMethod size = nullptr;
};

// Making and freeing a Dictionary, and the variants its keys and values are.
struct DictionaryBinds {
  gdx::PtrConstructor make = nullptr;  // the empty dictionary
  gdx::PtrDestructor destroy = nullptr;
  gdx::VariantFromTypeConstructorFunc int_variant = nullptr;
  gdx::VariantFromTypeConstructorFunc string_variant = nullptr;
  gdx::VariantFromTypeConstructorFunc aabb_variant = nullptr;
  gdx::VariantFromTypeConstructorFunc byte_array_variant = nullptr;
  gdx::VariantFromTypeConstructorFunc vector2_variant = nullptr;
};

// The variants a signal's name and int arguments travel as to Object.emit_signal.
struct SignalBinds {
  gdx::VariantFromTypeConstructorFunc name_variant = nullptr;
  gdx::VariantFromTypeConstructorFunc int_variant = nullptr;
};

struct EngineBinds {
  gdx::MethodBindPtr get_viewport_rect = nullptr;
  gdx::MethodBindPtr queue_redraw = nullptr;
  gdx::MethodBindPtr get_canvas_item = nullptr;
  gdx::MethodBindPtr mesh_create = nullptr;
  gdx::MethodBindPtr mesh_clear = nullptr;
  gdx::MethodBindPtr mesh_add_surface = nullptr;
  gdx::MethodBindPtr add_mesh = nullptr;
  gdx::MethodBindPtr free_rid = nullptr;
  gdx::MethodBindPtr get_viewport = nullptr;
  gdx::MethodBindPtr get_mouse_position = nullptr;
  gdx::MethodBindPtr get_ticks_msec = nullptr;
  gdx::MethodBindPtr is_pressed = nullptr;
  gdx::MethodBindPtr mouse_get_position = nullptr;
  gdx::MethodBindPtr get_button_index = nullptr;
  gdx::MethodBindPtr is_double_click = nullptr;
  gdx::MethodBindPtr notification = nullptr;
  gdx::MethodBindPtr emit_signal = nullptr;

  // Only to prove at load that our own conversion gives the engine's colours.
  gdx::PtrBuiltInMethod color_from_hsv = nullptr;

  PackedArrayBinds byte_array;
  PackedArrayBinds int64_array;
  DictionaryBinds dictionary;
  SignalBinds signal_arguments;

  void* mouse_motion_tag = nullptr;
  void* mouse_button_tag = nullptr;
  gdx::ObjectPtr time = nullptr;
};

struct LookedUpBinds {
  EngineBinds binds;
  std::vector<std::string> missing;  // what the engine did not give, by name
};

LookedUpBinds look_up_engine_binds();

}  // namespace tavimor::extension
