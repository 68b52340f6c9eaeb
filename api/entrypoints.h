// The functions the host calls. Only these leave the module (default
// visibility); everything else is hidden.
//
// Calling order: Init_Competition once, first; then the others one at a
// time from the host's main thread.
#pragma once

#include "api/module.h"
#include "base/dstring.h"

#define VENTALO_EXPORT __attribute__((visibility("default")))

// Records form as the owner window and checks that the directory part of
// path exists; a missing one shows "Temp directory not found". Returns 1.
VENTALO_EXPORT int Init_Competition(const char* path, Forms::TForm* form);

// Opens the report filter dialog on the competition database at path, owned
// by the owner window: task_key selects a task's row (-1 every task), the
// dialog shows only with show_flag 1, rescore_mode is kept until an OK. Errors
// are shown inside; nothing is returned. Defined by the module's user
// interface (ui/filtres.cpp): the command-line tool has no windows.
VENTALO_EXPORT void Imprimeix_Task(const char* path, int task_key, int show_flag, int rescore_mode);

// The competition wizard (defined with its window in ui/). Edit mode
// (edit true) edits the competition record of the file path, which must not
// be empty ("no database found" in message otherwise); new mode creates a
// competition file from the template and hands its path back in path (the
// last one created when the wizard is cancelled). The competition database
// is closed at the end.
VENTALO_EXPORT void Create_Competition(DString& path, bool edit, DString& message);
