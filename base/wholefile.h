// Writing an output file whole or not at all.
//
// Pages, stylesheets, PDFs, saved copies and exported files are written
// into a new file beside the target (a name no other file has, created
// exclusively), flushed to disk, and only then renamed over the target. A
// write that fails part way (a full disk, a signal, a removed folder) leaves
// an existing target exactly as it was and no temporary file behind; a
// reader never sees half a file.
//
// A target that is a symbolic link is written through: the file it points
// to is replaced. A target that exists and is not a regular file (a FIFO, a
// device, a folder) is never written to, nor waited on.
//
// Thread rules: safe from any thread; writers of the same target race only
// for which whole file stays.
#pragma once

#include <cstddef>
#include <string>

// Writes size bytes at data as the whole content of path. A new file gets
// the permissions a newly created file would (0666 less the umask); a file
// replaced keeps its permissions. Returns false with the reason in error
// (a sentence naming path) when nothing was changed.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error);

// Creates a new, empty file beside target under a name no other file has
// (created exclusively: an existing file is never taken over), for content
// that is to replace target once complete. Returns its open descriptor and
// sets temporary to its path; -1 with the reason in error when none can be
// made.
int CreateFileBeside(const std::string& target, std::string& temporary, std::string& error);

// Where a write of path lands: the file a symbolic link at path points to
// (followed to the end), else path itself.
std::string WriteTarget(const std::string& path);

// Why an output must not be written to target: it is the competition file
// at competition_file itself or one of the files SQLite keeps beside it
// ("-wal", "-shm", "-journal": they hold the competition's unfinished or
// unsaved changes), under any name (a symbolic or hard link counts); it
// exists and is not a regular file; or it cannot be looked at. "" when
// target may be written. competition_file may be "" (no competition
// involved). Never throws.
std::string OutputTargetProblem(const std::string& target, const std::string& competition_file);

// Why a folder must not be made (or replaced) at `folder`: it, or a folder
// above it, would take the name of one of the files
// SQLite keeps beside the competition file ("-wal", "-shm", "-journal"), and
// a folder of that name stops SQLite, and so every command, from opening
// the competition. "" when it may be made. Never throws.
std::string OutputFolderProblem(const std::string& folder, const std::string& competition_file);

// Why two outputs of one run collide: they name the same file (under any
// name). "" when they are distinct. first_what and second_what say what
// each is ("the page", "the PDF").
std::string SameOutputProblem(const std::string& first, const char* first_what,
                              const std::string& second, const char* second_what);
