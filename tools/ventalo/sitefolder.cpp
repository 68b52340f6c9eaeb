#include "tools/ventalo/sitefolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/ventalo/reportrequest.h"

namespace fs = std::filesystem;

namespace {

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

}  // namespace

void CheckSiteTarget(const fs::path& target, const fs::path& competition_file,
                     bool replace_foreign) {
    std::error_code error;
    const fs::path parent = target.parent_path();
    if (!fs::is_directory(parent, error))
        Refuse("no folder " + parent.string() + " to publish " + target.filename().string() +
               " in");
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
}

TSiteFolder::TSiteFolder(const fs::path& target) : target_(target) {
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".publishing-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        Refuse("cannot create a folder in " + target.parent_path().string() + ": " +
               ErrorText(errno));
    }
    building_ = name.data();
    // The new folder is private; the site is for reading by others.
    mode_t mask = umask(0);
    umask(mask);
    chmod(building_.c_str(), 0777 & ~mask);
}

TSiteFolder::~TSiteFolder() {
    if (committed_) return;
    std::error_code ignored;
    fs::remove_all(building_, ignored);
}

void TSiteFolder::Commit() {
    {
        std::ofstream marker(building_ / kSiteMarker, std::ios::binary);
        marker << "This folder was written by ventalo publish; a new run replaces it whole.\n";
        if (!marker.flush()) Refuse("cannot write " + (building_ / kSiteMarker).string());
    }
    std::error_code error;
    bool replacing = fs::symlink_status(target_, error).type() != fs::file_type::not_found;
    if (!replacing) {
        if (std::rename(building_.c_str(), target_.c_str()) != 0)
            Refuse("cannot move the site to " + target_.string() + ": " + ErrorText(errno));
        committed_ = true;
        return;
    }
    // One step: the new site and the old folder change places, so the target
    // is never missing or half written.
    if (renameat2(AT_FDCWD, building_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0)
        Refuse("cannot move the site to " + target_.string() + ": " + ErrorText(errno));
    // The old site now sits in the building folder; the destructor removes it.
}
