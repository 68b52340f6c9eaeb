/*
 * Loads the module library with dlopen and looks up each entry point by its symbol name. Any entry
 * point the library lacks stays a null pointer, and its plain name goes into missing_. Load must
 * run before any entry point is used, and the destructor closes the handle only when a load
 * succeeded.
 */
#include "tools/host/modulebinding.h"

#include <dlfcn.h>

#include <type_traits>

namespace {

// The entry points' symbol names (Itanium C++ ABI) and their plain names.
struct TEntryName {
    const char* symbol;
    const char* name;
};

constexpr TEntryName kInit{"_Z16Init_CompetitionPKcP7QWidget", "Init_Competition"};
constexpr TEntryName kCalcul{"_Z14Calcul_formulaPKcii", "Calcul_formula"};
constexpr TEntryName kCalculRACE{
    "_ZN11THTMLSystem19Calcul_formula_RACEEPKciiRK7DStringR11TFormParams",
    "THTMLSystem::Calcul_formula_RACE"};
constexpr TEntryName kImprimeix{"_Z14Imprimeix_TaskPKciii", "Imprimeix_Task"};
constexpr TEntryName kCreate{"_Z18Create_CompetitionR7DStringbS0_", "Create_Competition"};

}  // namespace

TModuleBinding::~TModuleBinding() {
    if (handle_ != nullptr) dlclose(handle_);
}

bool TModuleBinding::Load(const std::string& library_path) {
    // RTLD_NOW resolves every undefined symbol at load, so a library with unresolved references
    // fails here rather than at a later call.
    handle_ = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        error_ = why != nullptr ? why : ("cannot load " + library_path);
        return false;
    }
    auto bind = [this](auto& entry, const TEntryName& name) {
        entry =
            reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle_, name.symbol));
        if (entry == nullptr) missing_.push_back(name.name);
    };
    bind(Init_Competition, kInit);
    bind(Calcul_formula, kCalcul);
    bind(Calcul_formula_RACE, kCalculRACE);
    bind(Imprimeix_Task, kImprimeix);
    bind(Create_Competition, kCreate);
    return true;
}
