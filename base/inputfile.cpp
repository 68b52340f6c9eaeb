/*
 * Opens and reads outside files by descriptor. OpenRegularFile opens without blocking, then checks
 * with fstat that the opened descriptor is a regular file. OpenInputFile turns its problem text
 * into an Exception naming the file. ReadInputFile reads the whole content and holds it to the
 * kind's size limit both before and during the read. TDescriptor closes a descriptor on every exit
 * path unless Release hands it on.
 */
#include "base/inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/exception.h"

namespace {

[[noreturn]] void Fail(const std::string& text) { throw Exception(text.c_str()); }

std::string Named(const TInputKind& kind, const std::string& path) {
    return std::string(kind.what) + " " + path;
}

// What a file that is not a regular one is, in a word.
const char* FileTypeText(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

class TDescriptor {
public:
    explicit TDescriptor(int fd) : fd_(fd) {}
    ~TDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return fd_; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

std::string SizeText(size_t bytes) {
    // Only whole megabytes print as MB: 4194304 gives "4 MB", while 1572864 gives "1536 kB".
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) {
        return std::to_string(bytes >> 20) + " MB";
    }
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " kB";
    return std::to_string(bytes) + " bytes";
}

int OpenRegularFile(const std::string& path, std::string& problem) {
    // Without blocking: opening a FIFO for reading would otherwise wait
    // for a writer. What is opened is then looked at, so that nothing
    // swapped in after a look at the name gets through.
    TDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &status) != 0) {
        const int error = errno;
        // errno comes from open or fstat; ENOTDIR, as for a path running through a regular file,
        // also reads as "does not exist".
        problem = error == ENOENT || error == ENOTDIR
                      ? "does not exist"
                      : std::string("cannot be read: ") + std::strerror(error);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = std::string("is not a regular file (") + FileTypeText(status.st_mode) + ")";
        return -1;
    }
    // Released, so the guard's destructor does not close the descriptor being returned.
    return fd.Release();
}

int OpenInputFile(const std::string& path, const TInputKind& kind) {
    std::string problem;
    const int fd = OpenRegularFile(path, problem);
    if (fd < 0) Fail("The " + Named(kind, path) + " " + problem);
    return fd;
}

std::string ReadInputFile(const std::string& path, const TInputKind& kind) {
    TDescriptor fd(OpenInputFile(path, kind));
    const auto too_large = [&] {
        Fail("The " + Named(kind, path) + " is larger than " + SizeText(kind.maxBytes) +
             ": it cannot be " + kind.meaning);
    };
    struct stat status {};
    // A failed fstat only skips this early check; the read loop still enforces the limit.
    if (::fstat(fd.Get(), &status) == 0 && kind.maxBytes > 0 &&
        static_cast<uintmax_t>(status.st_size) > kind.maxBytes) {
        too_large();
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) Fail("Cannot read the " + Named(kind, path) + ": " + std::strerror(errno));
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        // A file that grows while it is read is held to the same size.
        if (kind.maxBytes > 0 && bytes.size() > kind.maxBytes) too_large();
    }
    return bytes;
}
