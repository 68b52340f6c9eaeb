// The module as the host sees it: libventalo.so loaded at run time and its
// five entry points bound by their exported (C++) names.
//
//   TModuleBinding module;
//   if (!module.Load(dir + "/libventalo.so")) fail(module.Error());
//   if (module.Imprimeix_Task) module.Imprimeix_Task(path, -1, 1, 1);
//
// An entry point the library does not export stays null and is listed in
// Missing(). Unloading (destruction) runs the module's unload.
#pragma once

#include <string>
#include <vector>

#include "api/formparams.h"
#include "base/dstring.h"

class QWidget;

class TModuleBinding {
public:
    using TInitCompetition = int (*)(const char* path, QWidget* form);
    using TCalculFormula = void (*)(const char* path, int formula_id, int task_key);
    using TCalculFormulaRACE = void (*)(const char* path, int formula_id, int task_key,
                                        const DString& query, TFormParams& params);
    using TImprimeixTask = void (*)(const char* path, int task_key, int show_flag,
                                    int rescore_mode);
    using TCreateCompetition = void (*)(DString& path, bool edit, DString& message);

    TModuleBinding() = default;
    ~TModuleBinding();
    TModuleBinding(const TModuleBinding&) = delete;
    TModuleBinding& operator=(const TModuleBinding&) = delete;

    // Loads the library and binds what it exports. False (with Error()) when
    // the library cannot be loaded.
    bool Load(const std::string& library_path);
    const std::string& Error() const { return error_; }
    // The entry points the library lacks, by their plain names.
    const std::vector<std::string>& Missing() const { return missing_; }

    TInitCompetition Init_Competition = nullptr;
    TCalculFormula Calcul_formula = nullptr;
    TCalculFormulaRACE Calcul_formula_RACE = nullptr;
    TImprimeixTask Imprimeix_Task = nullptr;
    TCreateCompetition Create_Competition = nullptr;

private:
    void* handle_ = nullptr;
    std::string error_;
    std::vector<std::string> missing_;
};
