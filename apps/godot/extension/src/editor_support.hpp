#pragma once
// What the library does only inside the editor. The game's runtime adds no
// work to the engine's start-up, shutdown or frame hooks.
//
// The engine's editor has a race on a first open: when its first filesystem
// scan loads a new extension, it queues a step that documents the extension's
// classes; a quick quit frees the editor's help data first, and the final
// message flush then runs that step on the freed data. The step finds nothing
// to document when no extension class is left and no extension help was
// loaded, so inside the editor the class is unregistered at main-loop
// shutdown, and the help is loaded only when the extension came up with the
// editor (before the engine's main loop exists), never from a first scan.
//
// Nor later in that session: the documentation worker that the scan starts
// fills the help's tables from another thread, the engine tells no one when
// it has finished, and a reference handed over before then races it (and
// brings back the crash on a quick quit). So after a first scan the editor
// shows a notice instead, once, that the page appears after a restart.

#include "gdextension_abi.hpp"

namespace tavimor::extension {

// The optional interface functions of the editor support; absent ones leave
// that support off.
void look_up_editor_functions(gdx::GetProcAddress get_proc_address);

[[nodiscard]] bool running_in_editor();

// `unregister` runs at main-loop shutdown, before the engine frees the editor;
// the main-loop frames show the notice when one is due.
void unregister_at_shutdown(gdx::LibraryPtr library, void (*unregister)());

// Hands CellWorldNode's class reference to the editor's help when the
// extension was loaded with the editor; when a scan loaded it, tells the user
// when the help will appear. Once per editor process: a hot reload keeps the
// reference already given.
void load_class_reference();

}  // namespace tavimor::extension
