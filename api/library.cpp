// Load and unload of the shared library: the module-wide objects live from
// the host's dlopen to its dlclose.
#include "api/module.h"

namespace {

struct TLibraryLifetime {
    TLibraryLifetime() { ModuleLoad(); }
    ~TLibraryLifetime() { ModuleUnload(); }
} g_library_lifetime;

}  // namespace
