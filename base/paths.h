// Paths, file names and the working directory.
//
// Paths are POSIX paths; the operations also split on '\', so texts such as
// "\Data\Templates\Template.mdb" land as "Data/Templates/Template.mdb" when
// joined. There are no drive letters: a path "has a drive" when it is
// absolute.
#pragma once

#include "base/dstring.h"

// A file name or path.
class TStringNomFitx {
public:
    TStringNomFitx() = default;
    explicit TStringNomFitx(const char* path) : path_(path) {}
    const DString& Path() const { return path_; }
    DString& Path() { return path_; }
    const char* Text() const { return path_.Text(); }

private:
    DString path_;
};

// The working directory, captured as an absolute path when constructed.
class TCurrentDir {
public:
    TCurrentDir();
    const DString& Path() const { return path_; }

private:
    DString path_;
};

// The part after the last separator; the whole path when there is none.
DString FileName(const DString& path);
// The part before the last separator (without it); "" when there is none.
DString DirectoryOf(const DString& path);
// dir, a '/' unless dir is empty or already ends with a separator, then name.
DString Join(const DString& dir, const DString& name);
// Replaces the extension (the last '.' after the last separator) by ext,
// adding the '.' unless ext is empty or already begins with one.
DString ChangeExtension(const DString& path, const char* ext);
// Turns every '\' into '/'.
DString ToPosixPath(const DString& path);
// True for an absolute path.
bool HasDrive(const DString& path);
bool FileExists(const DString& path);
// True when DirectoryOf(path) names an existing directory.
bool DirectoryExists(const DString& path);

// The program directory: $VENTALO_HOME when set, else the directory of the
// running executable (found once, on first use).
DString ProgramDirectory();
// Places FileName(path) in the program directory.
void InProgramDir(DString& path);
void InProgramDir(TStringNomFitx& path);

// The working directory captured when the module loaded.
const TCurrentDir& LoadTimeDirectory();
