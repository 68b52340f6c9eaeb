// The functions the host calls. Only these leave the module (default
// visibility); everything else is hidden.
//
// Calling order: Init_Competition once, first; then the others one at a
// time from the host's main thread.
#pragma once

#include "api/module.h"

#define VENTALO_EXPORT __attribute__((visibility("default")))

// Records form as the owner window and checks that the directory part of
// path exists; a missing one shows "Temp directory not found". Returns 1.
VENTALO_EXPORT int Init_Competition(const char* path, Forms::TForm* form);
