// The .fsdb file in and out, file to file: what `ventalo fsdb` and the
// desktop program's File menu run.
//
// Thread rules: none; a call may run on a worker thread (the wait window),
// with the progress callback called on that thread.
#pragma once

#include <functional>
#include <string>

#include "db/fsdbstore.h"

// Told the tasks done and their count as an import or export goes; it may
// throw to cancel, which leaves every file as it was.
using TFsdbProgress = TFsdbTaskDone;

// Reads the .fsdb file at source and writes it as a new competition file
// at target (from the template; a file there is replaced whole, and only
// once the new one is complete). Throws interchange::FsdbError for a
// refused file and Exception for the rest; either way target is as it was.
TFsdbImport ImportFsdbFile(const std::string& source, const std::string& target,
                           const TFsdbProgress& progress = {});

struct TFsdbExport {
    int pilots = 0;
    int tasks = 0;
    int scoredTasks = 0;
};

class TMonitorProc;
class DString;

// An import (source .fsdb into target .mdb) or an export (source .mdb into
// target .fsdb) for the slow-process runner (jobs/slow_process.h), which
// shows the tasks done and may cancel between two of them: a cancelled job
// returns false with an empty message and has written nothing.
struct TFsdbJob {
    bool import = true;
    std::string source, target;
    TFsdbImport imported;
    TFsdbExport exported;
};
bool FsdbJob(void* request, DString& message, TMonitorProc* monitor);

// Writes the competition file at file as a .fsdb file at out (whole or not
// at all; never over the competition file or its side files). Needs the
// course columns and the later ones (ventalo upgrade). Throws Exception.
TFsdbExport ExportFsdbFile(const std::string& file, const std::string& out,
                           const TFsdbProgress& progress = {});
