// The folder a results site is published into, replaced all at once.
//
// A site is built in a new hidden folder beside its target and moved into
// place only when it is complete, so a run that fails or is cancelled leaves
// the target exactly as it was. A folder written this way holds the marker
// file kSiteMarker; a folder without it is somebody else's and is replaced
// only when the user insists.
//
// A building folder is named "." + target name + ".publishing-" and six
// characters, and holds kBuildingMarker, locked by its run for as long as
// the run lives. A run killed outright (a second Ctrl-C, SIGKILL) leaves
// its folder behind; the next run into the same target removes every such
// folder whose lock is free, and any such folder that holds a published site
// (an old site a killed run had moved aside), and nothing else.
//
// Thread rules: none; the folder is used by one thread at a time.
#pragma once

#include <filesystem>
#include <string>

// Marks a folder as written by `ventalo publish`.
inline constexpr const char* kSiteMarker = ".ventalo-publish";
// Marks a folder as the building folder of a run.
inline constexpr const char* kBuildingMarker = ".ventalo-building";

// Throws TToolRefusal unless target may receive a site:
//  - its parent folder exists and its name is short enough to build beside
//    it;
//  - it does not exist, or it is a folder (not a link to one) that is empty,
//    holds the marker, or may be replaced (replace_foreign);
//  - its old contents can be removed (RemovalProblem);
//  - it is not the competition file and holds no name of it (hard links
//    included), since replacing the folder would delete it;
//  - it takes no name of the files SQLite keeps beside the competition file
//    (OutputFolderProblem).
void CheckSiteTarget(const std::filesystem::path& target,
                     const std::filesystem::path& competition_file, bool replace_foreign);

// Why the folder at path could not be removed whole (a folder below it
// that may not be changed, a file that is immutable or append-only, another
// file system mounted inside); "" when it can. Removes nothing.
std::string RemovalProblem(const std::filesystem::path& path);

class TSiteFolder {
public:
    // Removes what killed runs left beside target, then creates a new, empty
    // building folder there (target absolute, without trailing separator).
    // Throws TToolRefusal when the target's parent cannot take it.
    explicit TSiteFolder(const std::filesystem::path& target);
    // Removes the building folder and everything in it: the unfinished site,
    // or, after Replace put the site in place, the old site, when
    // RemoveOldSite has not done so.
    ~TSiteFolder();
    TSiteFolder(const TSiteFolder&) = delete;
    TSiteFolder& operator=(const TSiteFolder&) = delete;

    // Where the site is built.
    const std::filesystem::path& Path() const { return building_; }

    // Writes the marker, then puts the new folder in the target's place in
    // one step, exchanging it with an existing target, whose old contents
    // then sit in the building folder. Throws TToolRefusal when the target's
    // old contents could not be removed or the move fails; the target is
    // then as it was.
    void Replace();
    // Puts the old contents back in the target's place after Replace, as
    // if it had not happened (the new site is removed with the building
    // folder). Never throws; false when the move back failed.
    bool Undo();
    // Removes the old contents after Replace. "" when done; else why not,
    // naming the folder left behind.
    std::string RemoveOldSite();

private:
    std::filesystem::path target_;
    std::filesystem::path building_;
    int lock_fd_ = -1;
    bool replaced_ = false;
    bool exchanged_ = false;  // Replace swapped with an existing target
    bool removed_ = false;
};
