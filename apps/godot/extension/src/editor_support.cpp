/*
 * Looks up two optional engine functions and uses them to run a callback at main-loop shutdown and
 * to load the class's help page. look_up_editor_functions has to run first, since the other steps
 * do nothing while their pointer is null. Questions to the engine go through ask_engine, which
 * gives no value when the singleton or the method is not found.
 */
#include "editor_support.hpp"

#include <optional>

#include "class_reference.hpp"
#include "engine_hashes.hpp"
#include "engine_interface.hpp"

namespace tavimor::extension {
namespace {

struct EditorFunctions {
  gdx::register_main_loop_callbacks_fn register_main_loop_callbacks = nullptr;
  gdx::editor_help_load_xml_from_utf8_chars_and_len_fn help_load_xml = nullptr;
} editor_functions;

// A const method of the Engine singleton without parameters; nothing when the
// engine does not answer it.
template <typename Result>
std::optional<Result> ask_engine(const gdx::EngineMethod& method) {
  const EngineInterface& e = engine();
  const OwnedStringName singleton_name("Engine");
  const gdx::ObjectPtr singleton = e.global_get_singleton(singleton_name.get());
  const OwnedStringName class_name(method.class_name);
  const OwnedStringName method_name(method.method);
  const gdx::MethodBindPtr bind =
      e.classdb_get_method_bind(class_name.get(), method_name.get(), method.hash);
  if (singleton == nullptr || bind == nullptr) return std::nullopt;
  Result result{};
  e.object_method_bind_ptrcall(bind, singleton, nullptr, &result);
  return result;
}

// The main-loop callbacks carry no userdata, so the function to run is kept here.
void (*unregister_callback)() = nullptr;

void on_main_loop_shutdown() {
  if (unregister_callback != nullptr) unregister_callback();
}

}  // namespace

void look_up_editor_functions(gdx::GetProcAddress get_proc_address) {
  editor_functions.register_main_loop_callbacks =
      reinterpret_cast<gdx::register_main_loop_callbacks_fn>(
          get_proc_address("register_main_loop_callbacks"));
  editor_functions.help_load_xml =
      reinterpret_cast<gdx::editor_help_load_xml_from_utf8_chars_and_len_fn>(
          get_proc_address("editor_help_load_xml_from_utf8_chars_and_len"));
}

// No answer counts as not being in the editor.
bool running_in_editor() {
  return ask_engine<gdx::Bool>(gdx::bind::engine_is_editor_hint).value_or(0) != 0;
}

void unregister_at_shutdown(gdx::LibraryPtr library, void (*unregister)()) {
  if (editor_functions.register_main_loop_callbacks == nullptr) return;
  unregister_callback = unregister;
  // Static, so the record stays valid after this function returns. The null entries leave start-up
  // and frames without a callback.
  static constexpr gdx::MainLoopCallbacks callbacks{nullptr, &on_main_loop_shutdown, nullptr};
  editor_functions.register_main_loop_callbacks(library, &callbacks);
}

void load_class_reference() {
  if (editor_functions.help_load_xml == nullptr) return;
  // An extension listed in the project's extension list comes up before the
  // engine's main loop exists; one that a first scan loads finds it running.
  const auto main_loop = ask_engine<gdx::ObjectPtr>(gdx::bind::engine_get_main_loop);
  // Stops both when the engine gave no answer and when a main loop already exists; only an answer
  // of null lets the help load.
  if (!main_loop || *main_loop != nullptr) return;
  editor_functions.help_load_xml(CLASS_REFERENCE_XML.data(),
                                 static_cast<gdx::Int>(CLASS_REFERENCE_XML.size()));
}

}  // namespace tavimor::extension
