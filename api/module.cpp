#include "api/module.h"

#include <algorithm>
#include <vector>

#include "base/paths.h"
#include "base/registra.h"
#include "db/database.h"
#include "scoring/formulainterface.h"

namespace {

Forms::TForm* g_owner_window = nullptr;
TOwnerWindowHook g_owner_window_hook = nullptr;
bool g_loaded = false;
TRegistraGPS* g_log = nullptr;
TFormulaInterface* g_formula_interface = nullptr;
// Plain values with nothing to destroy: the module unloads from a static
// object's destructor, which may run after the statics of this file are gone.
constexpr int kMaxUnloadActions = 16;
void (*g_unload_actions[kMaxUnloadActions])() = {};
int g_unload_action_count = 0;

}  // namespace

Forms::TForm* OwnerWindow() { return g_owner_window; }

void SetOwnerWindow(Forms::TForm* form) {
    g_owner_window = form;
    if (g_owner_window_hook != nullptr) g_owner_window_hook(form);
}

TOwnerWindowHook SetOwnerWindowHook(TOwnerWindowHook hook) {
    TOwnerWindowHook previous = g_owner_window_hook;
    g_owner_window_hook = hook;
    return previous;
}

void ModuleLoad() {
    if (g_loaded) return;
    try {
        g_log = new TRegistraGPS();
    } catch (...) {
        // A log that cannot rotate must not stop the module from loading.
        g_log = nullptr;
    }
    LoadTimeDirectory();
    CreateModuleDatabase();
    g_formula_interface = new TFormulaInterface(ModuleDatabase());
    g_loaded = true;
}

void AtModuleUnload(void (*action)()) {
    for (int i = 0; i < g_unload_action_count; ++i) {
        if (g_unload_actions[i] == action) return;
    }
    if (g_unload_action_count < kMaxUnloadActions) {
        g_unload_actions[g_unload_action_count++] = action;
    }
}

void ModuleUnload() {
    if (!g_loaded) return;
    while (g_unload_action_count > 0) g_unload_actions[--g_unload_action_count]();
    // The scoring interface refers to the database: it goes first.
    delete g_formula_interface;
    g_formula_interface = nullptr;
    DestroyModuleDatabase();
    delete g_log;
    g_log = nullptr;
    SetOwnerWindow(nullptr);
    g_loaded = false;
}

bool ModuleLoaded() { return g_loaded; }

TFormulaInterface& ModuleFormulaInterface() { return *g_formula_interface; }

TModuleScope::TModuleScope() : loaded_here_(!ModuleLoaded()) {
    if (loaded_here_) ModuleLoad();
}

TModuleScope::~TModuleScope() {
    if (loaded_here_) ModuleUnload();
}
