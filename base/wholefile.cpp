/*
 * Replaces an output file in one step, and checks output paths against a competition database.
 * WriteWholeFile finds the real destination with WriteTarget and refuses any existing non-regular
 * file. It then writes into a temporary file from CreateFileBeside in the destination's own
 * folder, fsyncs and closes it, and renames it over the destination; on any failure the temporary
 * is unlinked. The three Problem functions compare paths through NamesOf (normalized,
 * link-resolved and weakly canonical forms) and through fs::equivalent, so a link or hard link to
 * a protected file is also caught.
 */
#include "base/wholefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The process's umask, read without changing it (umask(2) can only be read
// by setting it, which would race with other threads creating files).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The value is octal after a tab, as in "Umask:\t0022"; strtol skips the whitespace and
        // base 8 turns 0022 into 022.
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
    }
    // Used when the file cannot be read or has no such line.
    return 022;
}

// A single write may take fewer bytes than asked, so this loops until all are written.
bool WriteAll(int fd, const char* at, size_t left) {
    while (left > 0) {
        ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A zero-byte write leaves errno unset, so ENOSPC is supplied for the reason text.
            if (written == 0) errno = ENOSPC;
            return false;
        }
        at += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

std::string Reason(const std::string& path, const char* what, int error) {
    // For example "Cannot write out.html: x: No space left on device"; an error of 0 adds no
    // suffix.
    return "Cannot write " + path + ": " + what +
           (error != 0 ? std::string(": ") + std::strerror(error) : "");
}

}  // namespace

int CreateFileBeside(const std::string& target, std::string& temporary, std::string& error) {
    fs::path folder = fs::path(target).parent_path();
    // The temporary name tells whose file it is, unless that would pass the
    // longest name a folder takes.
    std::string own = fs::path(target).filename().string();
    // A 200-byte name gives 1 + 200 + 7 = 208 bytes with the dot and ".XXXXXX", which stays under
    // the usual 255-byte limit.
    std::string stem = own.size() <= 200 ? "." + own : std::string(".ventalo-output");
    // A bare name such as "out.html" has no folder and gives "./.out.html.XXXXXX".
    std::string pattern = ((folder.empty() ? fs::path(".") : folder) / (stem + ".XXXXXX")).string();
    // mkostemp rewrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Reason(target, "no file can be created in its folder", errno);
        return -1;
    }
    // temporary is set only on success.
    temporary = name.data();
    return fd;
}

std::string WriteTarget(const std::string& path) {
    std::string target = path;
    // A bounded number of hops: a loop of links is written as the link itself
    // and fails at the rename.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        // A missing file is not a link, so a dangling link resolves to its missing destination.
        if (!fs::is_symlink(fs::symlink_status(target, error)) || error) return target;
        fs::path next = fs::read_symlink(target, error);
        if (error) return target;
        // A relative link is taken from the link's folder: /a/b/out pointing to ../c gives
        // /a/b/../c.
        target = (next.is_absolute() ? next : fs::path(target).parent_path() / next).string();
    }
    return target;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error) {
    const std::string target = WriteTarget(path);
    struct stat existing {};
    bool replaces = ::stat(target.c_str(), &existing) == 0;
    // This is refused before any temporary file exists, so nothing needs cleaning up.
    if (replaces && !S_ISREG(existing.st_mode)) {
        error = "Cannot write " + path + ": it exists and is not a regular file";
        return false;
    }
    std::string temporary;
    int fd = CreateFileBeside(target, temporary, error);
    if (fd < 0) return false;
    // mkostemp creates mode 0600, so the mode is always set explicitly. A replaced file keeps all
    // of its bits, including setuid, and a new file under umask 022 gets 0644.
    const mode_t mode = replaces ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
    bool ok = ::fchmod(fd, mode) == 0;
    // failure holds the first errno; once ok is false, the later steps are skipped.
    int failure = ok ? 0 : errno;
    if (ok && !WriteAll(fd, static_cast<const char*>(data), size)) {
        ok = false;
        failure = errno;
    }
    // On disk before it takes the target's name: after a crash the target
    // is the old file or the new one, never an empty one.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        failure = errno;
    }
    // close runs even after a failure so the descriptor is released, but its error counts only
    // when nothing failed before.
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    // Both names are in the same folder, so rename replaces the target atomically.
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        // The message names path as given, not the link's destination.
        error = Reason(path, "the file could not be written whole", failure);
    }
    return ok;
}

namespace {

// The names SQLite gives the files it keeps beside a database.
constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};

// path absolute and without "." and ".." parts; path itself when that fails.
std::string Normal(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// The names a file is known by: as given, and with every link resolved.
std::vector<std::string> NamesOf(const std::string& path) {
    // weakly_canonical also works when the file does not exist yet, resolving links in the part
    // that does exist.
    std::vector<std::string> names = {Normal(path), Normal(WriteTarget(path))};
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    if (!error) names.push_back(resolved.string());
    return names;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // Both paths must exist; a missing one gives an error and false.
    return fs::equivalent(a, b, error) && !error;
}

}  // namespace

std::string OutputTargetProblem(const std::string& target, const std::string& competition_file) {
    std::error_code error;
    fs::file_status status = fs::status(target, error);
    // A target that does not exist is not a problem here.
    if (error && status.type() != fs::file_type::not_found) {
        return "The output file " + target + " cannot be checked: " + error.message();
    }
    // The side files are checked by name before existence, so a "-wal" that is not there yet still
    // blocks: competition /c/comp.db and target /c/comp.db-wal match.
    if (!competition_file.empty()) {
        const std::vector<std::string> target_names = NamesOf(target);
        for (const std::string& base : NamesOf(competition_file)) {
            for (const char* suffix : kSideSuffixes) {
                const std::string side = base + suffix;
                bool hit = SameFile(target, side);
                for (const std::string& name : target_names) hit = hit || name == side;
                if (hit) {
                    return "The output file " + target + " is " +
                           fs::path(side).filename().string() +
                           ", where SQLite keeps changes of the competition file " +
                           competition_file +
                           "; writing there would destroy the competition. Choose another output "
                           "file.";
                }
            }
        }
    }
    // An absent target may be created.
    if (!fs::exists(status)) return "";
    if (!fs::is_regular_file(status)) {
        return "The output file " + target +
               " exists and is not a regular file; outputs are written to regular files only.";
    }
    if (!competition_file.empty() && SameFile(target, competition_file)) {
        return "The output file " + target + " is the competition file " + competition_file +
               "; writing there would destroy the competition. Choose another output file.";
    }
    return "";
}

std::string OutputFolderProblem(const std::string& folder, const std::string& competition_file) {
    if (competition_file.empty()) return "";
    std::vector<std::string> sides;
    for (const std::string& base : NamesOf(competition_file)) {
        for (const char* suffix : kSideSuffixes) sides.push_back(base + suffix);
    }
    // The folder and every folder above it that creating it would make.
    for (const std::string& name : NamesOf(folder)) {
        // The walk stops below the root. For /c/comp.db-wal/pages it checks /c/comp.db-wal/pages,
        // then /c/comp.db-wal (a match), then /c.
        for (fs::path at = name; !at.empty() && at != at.root_path(); at = at.parent_path()) {
            for (const std::string& side : sides) {
                if (at.string() != side && !SameFile(at.string(), side)) continue;
                return "The folder " + folder + " would take the name " +
                       fs::path(side).filename().string() +
                       ", where SQLite keeps changes of the competition file " + competition_file +
                       "; a folder there stops the competition from opening. Choose another "
                       "folder.";
            }
        }
    }
    return "";
}

std::string SameOutputProblem(const std::string& first, const char* first_what,
                              const std::string& second, const char* second_what) {
    // Files that do not exist cannot be equivalent, so for them only the name comparison decides.
    bool same = SameFile(first, second);
    for (const std::string& a : NamesOf(first)) {
        for (const std::string& b : NamesOf(second)) same = same || a == b;
    }
    if (!same) return "";
    // For example "The output file b.pdf is the page a.html; the PDF must be written to a file of
    // its own."
    return std::string("The output file ") + second + " is " + first_what + " " + first + "; " +
           second_what + " must be written to a file of its own.";
}
