// The library's one exported function and what the engine does with it: the
// Scene level registers CellWorldNode and its deinitialisation removes it;
// inside the editor, main-loop shutdown removes it earlier and the Editor
// level loads its help page (editor_support.hpp says why).

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cell_world_class.hpp"
#include "editor_support.hpp"
#include "engine_binds.hpp"
#include "engine_interface.hpp"
#include "gdextension_abi.hpp"
#include "node_guard.hpp"

namespace tavimor::extension {
namespace {

// Everything the library holds from the engine, alive from Scene
// initialisation to Scene deinitialisation.
struct SceneLevel {
  explicit SceneLevel(gdx::LibraryPtr library, const LookedUpBinds& found)
      : binds(found.binds), cell_world_class(library, binds) {}

  EngineBinds binds;
  CellWorldClass cell_world_class;
};

// The extension's user data block: a marker that names it and holds nothing.
struct TavimorExtension {};
TavimorExtension extension_marker;

gdx::LibraryPtr library_handle = nullptr;
std::optional<SceneLevel> scene_level;

void report_missing_binds(const LookedUpBinds& found) {
  for (const std::string& what : found.missing) {
    report_error("tavimor: the engine has no " + what + "; CellWorldNode is not registered");
  }
}

void register_scene_level() {
  LookedUpBinds found = look_up_engine_binds();
  if (!found.missing.empty()) {
    report_missing_binds(found);
    return;
  }
  scene_level.emplace(library_handle, std::move(found));
}

void report_stop(const std::optional<std::string>& problem) {
  if (problem) report_error("tavimor: " + *problem);
}

void unregister_scene_level() { scene_level.reset(); }

void initialize(void*, gdx::InitializationLevel level) {
  if (level == gdx::InitializationLevel::editor) {
    if (running_in_editor()) load_class_reference();
    return;
  }
  if (level != gdx::InitializationLevel::scene) return;
  report_stop(stop_exceptions([]() -> std::optional<std::string> {
    register_scene_level();
    if (running_in_editor()) unregister_at_shutdown(library_handle, &unregister_scene_level);
    return std::nullopt;
  }));
}

void deinitialize(void*, gdx::InitializationLevel level) {
  if (level == gdx::InitializationLevel::scene) unregister_scene_level();
}

}  // namespace
}  // namespace tavimor::extension

extern "C" __attribute__((visibility("default"))) tavimor::gdx::Bool tavimor_extension_init(
    tavimor::gdx::GetProcAddress get_proc_address, tavimor::gdx::LibraryPtr library,
    tavimor::gdx::Initialization* r_initialization) {
  namespace ext = tavimor::extension;
  const auto missing = ext::load_engine_interface(get_proc_address);
  if (!missing.empty()) {
    if (ext::engine().print_error != nullptr) {
      for (const std::string_view name : missing) {
        ext::report_error("tavimor: the engine has no interface function " + std::string(name));
      }
    }
    return 0;
  }
  ext::look_up_editor_functions(get_proc_address);
  ext::library_handle = library;
  r_initialization->minimum_initialization_level = tavimor::gdx::InitializationLevel::scene;
  r_initialization->userdata = &ext::extension_marker;
  r_initialization->initialize = &ext::initialize;
  r_initialization->deinitialize = &ext::deinitialize;
  return 1;
}
