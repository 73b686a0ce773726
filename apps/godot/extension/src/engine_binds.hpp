#pragma once
// Every engine method, builtin operation, class tag and singleton the node's
// services call, looked up once at the Scene level and kept until it ends.

#include <string>
#include <vector>

#include "gdextension_abi.hpp"

namespace tavimor::extension {

struct EngineBinds {
  gdx::MethodBindPtr get_viewport_rect = nullptr;
  gdx::MethodBindPtr queue_redraw = nullptr;
  gdx::MethodBindPtr draw_rect = nullptr;
  gdx::MethodBindPtr draw_circle = nullptr;
  gdx::MethodBindPtr draw_arc = nullptr;
  gdx::MethodBindPtr draw_line = nullptr;
  gdx::MethodBindPtr draw_polyline = nullptr;
  gdx::MethodBindPtr draw_colored_polygon = nullptr;
  gdx::MethodBindPtr get_viewport = nullptr;
  gdx::MethodBindPtr get_mouse_position = nullptr;
  gdx::MethodBindPtr get_ticks_msec = nullptr;
  gdx::MethodBindPtr is_pressed = nullptr;
  gdx::MethodBindPtr mouse_get_position = nullptr;
  gdx::MethodBindPtr get_button_index = nullptr;
  gdx::MethodBindPtr is_double_click = nullptr;
  gdx::MethodBindPtr notification = nullptr;

  gdx::PtrBuiltInMethod color_from_hsv = nullptr;
  gdx::PtrBuiltInMethod packed_vector2_array_push_back = nullptr;
  gdx::PtrConstructor packed_vector2_array_new = nullptr;
  gdx::PtrDestructor packed_vector2_array_destroy = nullptr;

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
