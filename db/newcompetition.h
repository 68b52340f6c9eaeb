// New competition files, made from the template below the program directory
// (Data/Templates/Template.mdb, built from data/schema.sql).
//
// A new file is written whole or not at all: the template is copied into a
// new file beside the target, filled in one transaction and renamed over
// the target; a failure leaves whatever was at the target untouched and no
// file beside it.
#pragma once

#include <functional>
#include <string>

#include "base/dstring.h"

class TConnectionBackend;

// The template competition file below the program directory.
DString TemplatePath();

// Writes a competition file at path (a symbolic link is written through)
// from the template, filled by fill inside one transaction. An existing
// regular file at path is replaced; anything else there (a folder, a FIFO)
// is refused. what names the file in messages ("the demo competition").
// Throws Exception ("Cannot write WHAT PATH: ..."); "The template
// competition file ... is missing" when there is no template.
void WriteFromTemplate(const std::string& path,
                       const std::function<void(TConnectionBackend&)>& fill, const char* what);
