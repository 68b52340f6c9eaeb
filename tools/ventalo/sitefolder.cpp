#include "tools/ventalo/sitefolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/wholefile.h"
#include "tools/ventalo/reportrequest.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBuildingInfix = ".publishing-";
// mkdtemp's six characters.
constexpr size_t kUniqueLength = 6;
// Room below the building folder for a page's name and its temporary name.
constexpr size_t kPageRoom = 64;

[[noreturn]] void Refuse(const std::string& text) { throw TToolRefusal{text, 1}; }

std::string ErrorText(int error) { return std::strerror(error); }

// Whether folder holds another name of file, at any depth.
bool HoldsFile(const fs::path& folder, const fs::path& file) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, error), end;
    if (error) Refuse("cannot read the folder " + folder.string() + ": " + error.message());
    for (; it != end; it.increment(error)) {
        if (error) Refuse("cannot read the folder " + folder.string() + ": " + error.message());
        std::error_code ignored;
        if (it->is_regular_file(ignored) && fs::equivalent(it->path(), file, ignored)) return true;
    }
    if (error) Refuse("cannot read the folder " + folder.string() + ": " + error.message());
    return false;
}

std::string BuildingPrefix(const fs::path& target) {
    return "." + target.filename().string() + kBuildingInfix;
}

// The immutable and append-only flags of the file open at fd (0 when the
// file system keeps none).
long FixedFlags(int fd) {
    long flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return 0;
    return flags & (FS_IMMUTABLE_FL | FS_APPEND_FL);
}

// RemovalProblem below the folder open at fd (owned), on device `device`.
std::string FolderRemovalProblem(int fd, const fs::path& path, dev_t device) {
    struct stat folder {};
    if (fstat(fd, &folder) != 0) {
        int error = errno;
        close(fd);
        return path.string() + " cannot be looked at: " + ErrorText(error);
    }
    if (FixedFlags(fd) != 0) {
        close(fd);
        return path.string() + " is marked immutable or append-only";
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        int error = errno;
        close(fd);
        return path.string() + " cannot be read: " + ErrorText(error);
    }
    std::string problem;
    bool writable = faccessat(dirfd(dir), ".", W_OK | X_OK, AT_EACCESS) == 0;
    while (problem.empty()) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) problem = path.string() + " cannot be read: " + ErrorText(errno);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        const fs::path child = path / entry->d_name;
        if (!writable) {
            problem = "nothing can be removed from " + path.string();
            break;
        }
        struct stat info {};
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            problem = child.string() + " cannot be looked at: " + ErrorText(errno);
            break;
        }
        // In a sticky folder only the owner of a name (or of the folder)
        // may remove it.
        uid_t me = geteuid();
        if ((folder.st_mode & S_ISVTX) != 0 && me != 0 && info.st_uid != me &&
            folder.st_uid != me) {
            problem = child.string() + " belongs to another user";
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            if (info.st_dev != device) {
                problem = child.string() + " is another file system mounted there";
                break;
            }
            int child_fd =
                openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child_fd < 0) {
                problem = child.string() + " cannot be read: " + ErrorText(errno);
                break;
            }
            problem = FolderRemovalProblem(child_fd, child, device);
        } else if (S_ISREG(info.st_mode)) {
            int file_fd =
                openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (file_fd >= 0) {
                if (FixedFlags(file_fd) != 0)
                    problem = child.string() + " is marked immutable or append-only";
                close(file_fd);
            }
        }
    }
    closedir(dir);
    return problem;
}

// Whether the building folder at path belongs to a run that has ended: it
// holds the building marker and nobody holds the marker's lock.
bool AbandonedBuildingFolder(const fs::path& path) {
    int fd = open((path / kBuildingMarker).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

// Removes the folders killed runs into target left beside it (see the
// header); never anything else.
void RemoveLeftovers(const fs::path& target) {
    const std::string prefix = BuildingPrefix(target);
    std::error_code error;
    for (fs::directory_iterator it(target.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + kUniqueLength ||
            name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::error_code ignored;
        if (it->is_symlink(ignored) || !it->is_directory(ignored)) continue;
        if (!AbandonedBuildingFolder(it->path()) && !fs::exists(it->path() / kSiteMarker, ignored))
            continue;
        fs::remove_all(it->path(), ignored);
    }
}

}  // namespace

std::string RemovalProblem(const fs::path& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return path.string() + " cannot be read: " + ErrorText(errno);
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close(fd);
        return path.string() + " cannot be looked at: " + ErrorText(errno);
    }
    return FolderRemovalProblem(fd, path, info.st_dev);
}

void CheckSiteTarget(const fs::path& target, const fs::path& competition_file,
                     bool replace_foreign) {
    std::error_code error;
    const fs::path parent = target.parent_path();
    const std::string name = target.filename().string();
    const size_t building_length = BuildingPrefix(target).size() + kUniqueLength;
    if (building_length > NAME_MAX) {
        Refuse("the folder name " + name + " is too long to publish into: at most " +
               std::to_string(NAME_MAX - (building_length - name.size())) +
               " bytes, as the site is built beside it under a longer name");
    }
    if (parent.string().size() + 1 + building_length + kPageRoom >= PATH_MAX) {
        Refuse("the path " + target.string() + " is too long to publish into: at most " +
               std::to_string(PATH_MAX - 1 - building_length - kPageRoom) +
               " bytes for the folder it is in");
    }
    const std::string side = OutputFolderProblem(target.string(), competition_file.string());
    if (!side.empty()) Refuse(side);
    if (!fs::is_directory(parent, error))
        Refuse("no folder " + parent.string() + " to publish " + name + " in");
    // The site is built beside the target.
    if (faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        Refuse("cannot create a folder in " + parent.string() + ": " + ErrorText(errno));
    fs::file_status status = fs::symlink_status(target, error);
    if (status.type() == fs::file_type::not_found) return;
    if (error) Refuse("cannot look at " + target.string() + ": " + error.message());
    if (fs::is_symlink(status))
        Refuse(target.string() + " is a symbolic link; give the folder it points to");
    if (!fs::is_directory(status)) Refuse(target.string() + " exists and is not a folder");
    if (HoldsFile(target, competition_file)) {
        Refuse(target.string() + " holds the competition file " + competition_file.string() +
               "; publish into another folder");
    }
    bool empty = fs::is_empty(target, error);
    if (error) Refuse("cannot read the folder " + target.string() + ": " + error.message());
    if (!empty && !fs::exists(target / kSiteMarker, error) && !replace_foreign) {
        Refuse(target.string() +
               " holds files that ventalo publish did not write; give --force to replace it");
    }
    std::string problem = RemovalProblem(target);
    if (!problem.empty()) {
        Refuse("cannot replace " + target.string() + ": its old contents cannot be removed (" +
               problem + ")");
    }
}

TSiteFolder::TSiteFolder(const fs::path& target) : target_(target) {
    RemoveLeftovers(target);
    std::string pattern = (target.parent_path() / (BuildingPrefix(target) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        Refuse("cannot create a folder in " + target.parent_path().string() + ": " +
               ErrorText(errno));
    }
    building_ = name.data();
    // The marker is locked for the life of the run, so that another run
    // never takes this folder for a leftover.
    lock_fd_ = open((building_ / kBuildingMarker).c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_fd_ < 0 || flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        std::error_code ignored;
        fs::remove_all(building_, ignored);
        Refuse("cannot mark the folder " + building_.string() + ": " + ErrorText(error));
    }
    // The new folder is private; the site is for reading by others.
    mode_t mask = umask(0);
    umask(mask);
    chmod(building_.c_str(), 0777 & ~mask);
}

TSiteFolder::~TSiteFolder() {
    // The building folder holds the unfinished site, or after Replace the
    // target's old contents; once the site moved into an empty place there
    // is nothing left.
    if (!replaced_ || (exchanged_ && !removed_)) {
        std::error_code ignored;
        fs::remove_all(building_, ignored);
    }
    if (lock_fd_ >= 0) close(lock_fd_);
}

void TSiteFolder::Replace() {
    {
        std::ofstream marker(building_ / kSiteMarker, std::ios::binary);
        marker << "This folder was written by ventalo publish; a new run replaces it whole.\n";
        if (!marker.flush()) Refuse("cannot write " + (building_ / kSiteMarker).string());
    }
    // The building marker does not go with the site; the site marker now
    // tells a leftover of this run.
    unlink((building_ / kBuildingMarker).c_str());
    std::error_code error;
    bool replacing = fs::symlink_status(target_, error).type() != fs::file_type::not_found;
    if (replacing) {
        // Checked again: the target may have changed since the run began.
        std::string problem = RemovalProblem(target_);
        if (!problem.empty()) {
            Refuse("cannot replace " + target_.string() + ": its old contents cannot be removed (" +
                   problem + ")");
        }
    }
    if (!replacing) {
        if (std::rename(building_.c_str(), target_.c_str()) != 0)
            Refuse("cannot move the site to " + target_.string() + ": " + ErrorText(errno));
    } else if (renameat2(AT_FDCWD, building_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) !=
               0) {
        // One step: the new site and the old folder change places, so the
        // target is never missing or half written.
        Refuse("cannot move the site to " + target_.string() + ": " + ErrorText(errno));
    }
    replaced_ = true;
    exchanged_ = replacing;
}

bool TSiteFolder::Undo() {
    if (!replaced_) return true;
    int result = exchanged_ ? renameat2(AT_FDCWD, building_.c_str(), AT_FDCWD, target_.c_str(),
                                        RENAME_EXCHANGE)
                            : std::rename(target_.c_str(), building_.c_str());
    if (result != 0) return false;
    replaced_ = false;
    return true;
}

std::string TSiteFolder::RemoveOldSite() {
    removed_ = true;
    if (!exchanged_) return "";
    std::error_code error;
    fs::remove_all(building_, error);
    if (!error) return "";
    return "the old contents of " + target_.string() + " could not all be removed (" +
           error.message() + "); what is left is in " + building_.string();
}
