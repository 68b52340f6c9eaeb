#include "api/module.h"

#include "base/paths.h"
#include "base/registra.h"
#include "db/database.h"

namespace {

Forms::TForm* g_owner_window = nullptr;
bool g_loaded = false;
TRegistraGPS* g_log = nullptr;

}  // namespace

Forms::TForm* OwnerWindow() { return g_owner_window; }

void SetOwnerWindow(Forms::TForm* form) { g_owner_window = form; }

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
    g_loaded = true;
}

void ModuleUnload() {
    if (!g_loaded) return;
    DestroyModuleDatabase();
    delete g_log;
    g_log = nullptr;
    g_owner_window = nullptr;
    g_loaded = false;
}

bool ModuleLoaded() { return g_loaded; }

TModuleScope::TModuleScope() : loaded_here_(!ModuleLoaded()) {
    if (loaded_here_) ModuleLoad();
}

TModuleScope::~TModuleScope() {
    if (loaded_here_) ModuleUnload();
}
