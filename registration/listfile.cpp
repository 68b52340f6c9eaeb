#include "registration/listfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/exception.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& text) { throw Exception(text.c_str()); }

std::string SystemError() { return std::strerror(errno); }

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
