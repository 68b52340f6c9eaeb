// Reading files that come from outside: task files, waypoint files,
// registration lists, tracklogs.
//
// A path names whatever the user typed or a folder held: a FIFO would make
// a read wait for a writer that never comes, a device such as /dev/zero
// never ends, a folder is no file. So an input is opened without blocking
// and refused unless what was opened (not what the name showed a moment
// before) is a regular file; and it is read no further than its kind's size
// allows, so that nothing grows without bound.
//
// Messages name the file as given and say what it is meant to be ("The task
// file day1.xctsk is a folder, not a file").
//
// Thread rules: safe from any thread.
#pragma once

#include <cstddef>
#include <string>

// What an input is, for its messages, and how large it may be.
struct TInputKind {
    const char* what;     // "task file": "The task file PATH does not exist"
    const char* meaning;  // "an XCTrack task": "... larger than 4 MB: it cannot be an XCTrack task"
    size_t maxBytes;      // 0: no limit
};

// Opens path for reading and returns its descriptor (close-on-exec); -1
// with what is wrong in problem, for a sentence that names the file first
// ("does not exist", "is not a regular file (a FIFO)", "cannot be read:
// Permission denied").
int OpenRegularFile(const std::string& path, std::string& problem);

// Opens path for reading and returns its descriptor (close-on-exec). Throws
// Exception naming the file when it does not exist, is not a regular file
// or cannot be opened.
int OpenInputFile(const std::string& path, const TInputKind& kind);

// The whole content of the file at path. Throws Exception as OpenInputFile
// does, and when the file is larger than kind.maxBytes or cannot be read.
std::string ReadInputFile(const std::string& path, const TInputKind& kind);

// The size of a limit for people to read: "4 MB", "512 kB", "100 bytes".
std::string SizeText(size_t bytes);
