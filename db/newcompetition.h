// A new competition file: the template copied beside the target, filled,
// and renamed over the target only when complete. A failure (a refused
// input, a full disk, an engine error) leaves whatever was at the target
// exactly as it was and nothing beside it.
//
// A target that is a symbolic link is written through (the file it points
// to is replaced); a target that exists and is not a regular file is
// refused.
#pragma once

#include <functional>

#include "base/dstring.h"
#include "db/backend.h"

// The template competition file below the program directory.
DString TemplatePath();

// Copies the template to a new file beside path, calls fill on it inside
// one transaction, and renames it over path. what names the file in
// messages ("the demo competition"). Throws Exception("Cannot write WHAT
// PATH: why").
void WriteNewCompetition(const char* path, const char* what,
                         const std::function<void(TConnectionBackend&)>& fill);
