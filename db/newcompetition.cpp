#include "db/newcompetition.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/exception.h"
#include "base/paths.h"
#include "base/wholefile.h"

namespace fs = std::filesystem;

namespace {

// Copies the template file into the new file open at fd (closed here), as
// a newly created file's permissions allow.
void CopyTemplateInto(const char* template_path, int fd, const std::string& temporary) {
    struct TCloseAtEnd {
        int fd;
        ~TCloseAtEnd() {
            if (fd >= 0) ::close(fd);
        }
    } close_at_end{fd};
    mode_t mask = umask(0);
    umask(mask);
    std::error_code error;
    if (!fs::is_regular_file(template_path, error))
        throw Exception(DString("the template ") << template_path << " is not a file");
    std::ifstream in(template_path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) throw Exception(DString("cannot read ") << template_path);
    const char* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            throw Exception(DString("cannot write ")
                            << temporary.c_str() << ": "
                            << std::strerror(written < 0 ? errno : ENOSPC));
        at += written;
        left -= static_cast<size_t>(written);
    }
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
    close_at_end.fd = -1;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        throw Exception(DString("cannot write ")
                        << temporary.c_str() << ": " << std::strerror(errno));
    }
}

}  // namespace

DString TemplatePath() { return Join(ProgramDirectory(), "Data/Templates/Template.mdb"); }

void WriteNewCompetition(const char* path, const char* what,
                         const std::function<void(TConnectionBackend&)>& fill) {
    DString template_path = TemplatePath();
    if (!FileExists(template_path)) {
        throw Exception(DString("The template competition file ")
                        << template_path << " is missing");
    }
    // A link is written through: the file it leads to is replaced.
    std::string target = WriteTarget(path);
    std::error_code error;
    // Replacing is for competition files: a FIFO, a device or a folder of
    // that name is left alone.
    fs::file_status existing = fs::status(target, error);
    if (fs::exists(existing) && !fs::is_regular_file(existing)) {
        throw Exception(DString("Cannot write ")
                        << what << " " << path << ": it exists and is not a regular file");
    }
    // Written under a name of its own beside the target, then renamed over
    // it: a run that fails leaves an existing file whole, and no other file
    // (a user's FILE.writing, say) is ever touched.
    std::string temporary;
    std::string create_error;
    int fd = CreateFileBeside(target, temporary, create_error);
    if (fd < 0)
        throw Exception(DString("Cannot write ")
                        << what << " " << path << ": " << create_error.c_str());
    try {
        CopyTemplateInto(template_path.Text(), fd, temporary);
        auto db = OpenSqliteBackend(temporary.c_str());
        db->BeginTransaction();
        fill(*db);
        db->Commit();
        db.reset();
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            throw Exception(DString("cannot rename ")
                            << temporary.c_str() << ": " << std::strerror(errno));
    } catch (...) {
        ::unlink(temporary.c_str());
        ::unlink((temporary + "-journal").c_str());
        DString message;
        CurrentExceptionText(message);
        throw Exception(DString("Cannot write ") << what << " " << path << ": " << message);
    }
}
