#include "base/paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

int LastSeparator(const DString& path) {
    int a = path.FindLast('/');
    int b = path.FindLast('\\');
    return a > b ? a : b;
}

DString ExecutableDirectory() {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return DString("");
    return DString(exe.parent_path().string().c_str());
}

}  // namespace

TCurrentDir::TCurrentDir() {
    std::error_code error;
    fs::path current = fs::current_path(error);
    path_ = error ? "" : current.string().c_str();
}

DString FileName(const DString& path) {
    int at = LastSeparator(path);
    if (at < 0) return DString(path.Text());
    return DString(path.Text() + at + 1);
}

DString DirectoryOf(const DString& path) {
    int at = LastSeparator(path);
    DString dir("");
    if (at < 0) return dir;
    // "/x" has the root as its directory.
    if (at == 0 && path.CharAt(0) == '/') return DString("/");
    for (int i = 0; i < at; ++i) dir << path.CharAt(i);
    return dir;
}

DString Join(const DString& dir, const DString& name) {
    DString joined(dir.Text());
    if (!dir.IsEmpty() && !IsSeparator(dir.Last())) joined << '/';
    joined << name;
    return joined;
}

DString ChangeExtension(const DString& path, const char* ext) {
    DString changed(path.Text());
    int dot = changed.FindLast('.');
    if (dot >= 0 && dot > LastSeparator(changed)) changed.At(dot) = '\0';
    if (ext != nullptr && ext[0] != '\0') {
        if (ext[0] != '.') changed << '.';
        changed << ext;
    }
    return changed;
}

DString ToPosixPath(const DString& path) {
    DString posix(path.Text());
    posix.ReplaceChar('\\', '/');
    return posix;
}

bool HasDrive(const DString& path) { return path.CharAt(0) == '/'; }

bool FileExists(const DString& path) {
    if (path.IsEmpty()) return false;
    std::error_code error;
    return fs::exists(fs::path(path.Text()), error);
}

bool DirectoryExists(const DString& path) {
    DString dir = DirectoryOf(path);
    if (dir.IsEmpty()) return false;
    std::error_code error;
    return fs::is_directory(fs::path(dir.Text()), error);
}

DString ProgramDirectory() {
    const char* home = std::getenv("VENTALO_HOME");
    if (home != nullptr && home[0] != '\0') return DString(home);
    static const DString executable_dir = ExecutableDirectory();
    return DString(executable_dir.Text());
}

void InProgramDir(DString& path) { path = Join(ProgramDirectory(), FileName(path)); }

void InProgramDir(TStringNomFitx& path) { InProgramDir(path.Path()); }

const TCurrentDir& LoadTimeDirectory() {
    static const TCurrentDir captured;
    return captured;
}
