// Module-wide state and the module's load and unload order.
//
// Load creates, in this order: the log (which writes its start banner), the
// captured working directory, and the objects that later subsystems register
// below. Unload destroys them in reverse order. The shared library runs both
// from a static object; the command-line tool and the tests hold a
// TModuleScope for their run.
//
// Thread rules: load, unload and the owner window belong to the host's main
// thread.
#pragma once

class QWidget;

namespace Forms {
// The host's top-level window.
using TForm = QWidget;
}  // namespace Forms

// The host's window that owns the module's dialogs; null until
// Init_Competition sets it.
Forms::TForm* OwnerWindow();
// Records form as the owner window and tells the owner-window hook.
void SetOwnerWindow(Forms::TForm* form);

// Called with every new owner window (null at unload). The user-interface
// side installs it to bring the module's messages into the desktop program;
// the core library knows no windows. Returns the hook installed before.
using TOwnerWindowHook = void (*)(Forms::TForm* form);
TOwnerWindowHook SetOwnerWindowHook(TOwnerWindowHook hook);

void ModuleLoad();
void ModuleUnload();
bool ModuleLoaded();

// Runs action at the start of the next unload, the last added first, while
// everything a window may use still exists: the user-interface side
// destroys its module-wide windows there. An action added twice runs once.
void AtModuleUnload(void (*action)());

// Loads the module for the lifetime of the scope (unless already loaded).
class TModuleScope {
public:
    TModuleScope();
    ~TModuleScope();
    TModuleScope(const TModuleScope&) = delete;
    TModuleScope& operator=(const TModuleScope&) = delete;

private:
    bool loaded_here_;
};
