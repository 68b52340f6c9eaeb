// Registration list files on disk.
//
// A list is read whole (a regular file of at most kMaxListBytes) and written
// to a new file beside its target that replaces the target in one rename,
// so a failed export leaves an existing file as it was. Writing never
// touches the competition file or the files SQLite keeps beside it.
//
// Thread rules: none.
#pragma once

#include <cstddef>
#include <string>

// A registration list of 100,000 pilots stays well below this.
inline constexpr size_t kMaxListBytes = 64u << 20;

// The bytes of the list at path. Throws Exception naming the file when it is
// missing, not a regular file, too large or unreadable.
std::string ReadListFile(const std::string& path);

// Why target must not be written: it is the competition file or one of the
// side files SQLite keeps beside it (-wal, -shm, -journal), under any name,
// links included; or it exists and is not a regular file. "" when it may be
// written.
std::string ListTargetProblem(const std::string& target, const std::string& competition_file);

// Writes bytes to a new file in target's folder, then renames it to target.
// Throws Exception; the temporary file is removed on failure.
void WriteListFile(const std::string& target, const std::string& bytes);
