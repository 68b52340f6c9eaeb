// Reading a registration list file (lists are written with
// base/wholefile.h).
//
// Thread rules: none.
#pragma once

#include <cstddef>
#include <string>

// A registration list of 100,000 pilots stays well below this.
inline constexpr size_t kMaxListBytes = 64u << 20;

// The bytes of the list at path (base/inputfile.h). Throws Exception naming
// the file when it is missing, not a regular file, too large or unreadable.
std::string ReadListFile(const std::string& path);
