#include "editor_support.hpp"

#include <initializer_list>
#include <optional>
#include <string_view>

#include "class_reference.hpp"
#include "engine_hashes.hpp"
#include "engine_interface.hpp"

namespace tavimor::extension {
namespace {

struct EditorFunctions {
  gdx::register_main_loop_callbacks_fn register_main_loop_callbacks = nullptr;
  gdx::editor_help_load_xml_from_utf8_chars_and_len_fn help_load_xml = nullptr;
} editor_functions;

// Set on the Engine singleton once the editor has had the class reference or
// the notice instead: a hot reload starts this library afresh, while the
// engine keeps the reference it was given.
constexpr std::string_view CLASS_REFERENCE_OFFERED = "_tavimor_class_reference_offered";

constexpr std::string_view HELP_AFTER_RESTART =
    "Tavimor: the help page of CellWorldNode (Search Help, the Create dialog's descriptions) "
    "appears once the editor restarts: Project > Reload Current Project.";

struct MainLoopHooks {
  void (*unregister)() = nullptr;
  bool notice_pending = false;
} hooks;

// Calls `method` on `object`; false when there is no object or the engine
// lacks the method.
bool call(gdx::ObjectPtr object, const gdx::EngineMethod& method,
          std::initializer_list<gdx::ConstTypePtr> arguments, gdx::TypePtr result) {
  const EngineInterface& e = engine();
  const OwnedStringName class_name(method.class_name);
  const OwnedStringName method_name(method.method);
  const gdx::MethodBindPtr bind =
      e.classdb_get_method_bind(class_name.get(), method_name.get(), method.hash);
  if (object == nullptr || bind == nullptr) return false;
  e.object_method_bind_ptrcall(bind, object, arguments.begin(), result);
  return true;
}

// A const method without parameters; nothing when it cannot be called.
template <typename Result>
std::optional<Result> ask(gdx::ObjectPtr object, const gdx::EngineMethod& method) {
  Result result{};
  if (!call(object, method, {}, &result)) return std::nullopt;
  return result;
}

gdx::ObjectPtr singleton(std::string_view name) {
  const OwnedStringName singleton_name(name);
  return engine().global_get_singleton(singleton_name.get());
}

// True once per editor process, for whichever copy of the library asks first.
bool first_offer_in_this_editor() {
  const gdx::ObjectPtr engine_singleton = singleton("Engine");
  OwnedStringName key(CLASS_REFERENCE_OFFERED);
  gdx::Bool offered = 0;
  if (call(engine_singleton, gdx::bind::object_has_meta, {key.get()}, &offered) && offered != 0) {
    return false;
  }
  gdx::VariantStorage yes{};
  gdx::Bool truth = 1;
  engine().get_variant_from_type_constructor(gdx::VariantType::boolean)(&yes, &truth);
  call(engine_singleton, gdx::bind::object_set_meta, {key.get(), &yes}, nullptr);
  engine().variant_destroy(&yes);
  return true;
}

void show_notice(std::string_view text) {
  const auto toaster = ask<gdx::ObjectPtr>(singleton("EditorInterface"),
                                           gdx::bind::editor_interface_get_editor_toaster);
  if (!toaster) return;
  OwnedString message(text);
  OwnedString no_tooltip("");
  constexpr gdx::Int SEVERITY_INFO = 0;
  call(*toaster, gdx::bind::editor_toaster_push_toast,
       {message.get(), &SEVERITY_INFO, no_tooltip.get()}, nullptr);
}

void on_main_loop_shutdown() {
  if (hooks.unregister != nullptr) hooks.unregister();
}

// The notice waits for the end of the scan that loaded the library, whose
// progress dialog would hide it.
void on_main_loop_frame() {
  if (!hooks.notice_pending) return;
  const auto file_system = ask<gdx::ObjectPtr>(singleton("EditorInterface"),
                                               gdx::bind::editor_interface_get_resource_filesystem);
  if (!file_system) return;
  if (ask<gdx::Bool>(*file_system, gdx::bind::editor_file_system_is_scanning).value_or(1) != 0) {
    return;
  }
  hooks.notice_pending = false;
  show_notice(HELP_AFTER_RESTART);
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

bool running_in_editor() {
  return ask<gdx::Bool>(singleton("Engine"), gdx::bind::engine_is_editor_hint).value_or(0) != 0;
}

void unregister_at_shutdown(gdx::LibraryPtr library, void (*unregister)()) {
  if (editor_functions.register_main_loop_callbacks == nullptr) return;
  hooks.unregister = unregister;
  static constexpr gdx::MainLoopCallbacks callbacks{nullptr, &on_main_loop_shutdown,
                                                    &on_main_loop_frame};
  editor_functions.register_main_loop_callbacks(library, &callbacks);
}

void load_class_reference() {
  if (editor_functions.help_load_xml == nullptr) return;
  const auto main_loop = ask<gdx::ObjectPtr>(singleton("Engine"), gdx::bind::engine_get_main_loop);
  if (!main_loop || !first_offer_in_this_editor()) return;
  // An extension listed in the project's extension list comes up before the
  // engine's main loop exists; one that a first scan loads finds it running.
  if (*main_loop == nullptr) {
    editor_functions.help_load_xml(CLASS_REFERENCE_XML.data(),
                                   static_cast<gdx::Int>(CLASS_REFERENCE_XML.size()));
  } else {
    hooks.notice_pending = true;
  }
}

}  // namespace tavimor::extension
