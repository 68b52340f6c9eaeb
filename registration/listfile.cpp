#include "registration/listfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "base/exception.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& text) { throw Exception(text.c_str()); }

std::string SystemError() { return std::strerror(errno); }

// Whether a and b name the same file, or would once created: the same
// object on disk, or the same path once links and dots are resolved.
bool SamePlace(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::equivalent(a, b, error) && !error) return true;
    fs::path ca = fs::weakly_canonical(fs::absolute(a, error), error);
    if (error) return false;
    fs::path cb = fs::weakly_canonical(fs::absolute(b, error), error);
    return !error && ca == cb;
}

}  // namespace

std::string ReadListFile(const std::string& path) {
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) Fail("The list " + path + " does not exist");
    if (!fs::is_regular_file(status)) Fail("The list " + path + " is not a regular file");
    // Opened without blocking, so that a FIFO swapped in after the check
    // fails instead of waiting.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Fail("Cannot read the list " + path + ": " + SystemError());
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            std::string reason = SystemError();
            ::close(fd);
            Fail("Cannot read the list " + path + ": " + reason);
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        if (bytes.size() > kMaxListBytes) {
            ::close(fd);
            Fail("The list " + path + " is larger than " + std::to_string(kMaxListBytes >> 20) +
                 " MB: it cannot be a registration list");
        }
    }
    ::close(fd);
    return bytes;
}

std::string ListTargetProblem(const std::string& target, const std::string& competition_file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::path side = competition_file + suffix;
        if (!SamePlace(target, side)) continue;
        std::string what = *suffix == '\0' ? "the competition file"
                                           : "the file " + side.string() +
                                                 " that SQLite keeps beside the competition file";
        return "The output file " + target + " is " + what +
               "; writing the list there would destroy the competition. Choose another file.";
    }
    std::error_code error;
    fs::file_status status = fs::symlink_status(target, error);
    if (fs::exists(status) && !fs::is_regular_file(fs::status(target, error))) {
        return "The output file " + target + " exists and is not a regular file";
    }
    return "";
}

void WriteListFile(const std::string& target, const std::string& bytes) {
    fs::path folder = fs::path(target).parent_path();
    std::string base = (folder / ("." + fs::path(target).filename().string())).string();
    std::random_device random;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary =
            base + "." + std::to_string(::getpid()) + "-" + std::to_string(random()) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) Fail("Cannot write in the folder of " + target + ": " + SystemError());
    const char* at = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        ok = written > 0;
        if (ok) {
            at += written;
            left -= static_cast<size_t>(written);
        }
    }
    ok = ok && ::fsync(fd) == 0;
    std::string reason = ok ? "" : SystemError();
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = SystemError();
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        reason = SystemError();
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        Fail("Cannot write " + target + ": " + reason);
    }
}
