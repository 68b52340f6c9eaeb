// The folder a results site is published into, replaced all at once.
//
// A site is built in a new folder beside its target and moved into place
// only when it is complete, so a run that fails or is cancelled leaves the
// target exactly as it was. A folder written this way holds the marker file
// kSiteMarker; a folder without it is somebody else's and is replaced only
// when the user insists.
//
// Thread rules: none; the folder is used by one thread at a time.
#pragma once

#include <filesystem>

// Marks a folder as written by `ventalo publish`.
inline constexpr const char* kSiteMarker = ".ventalo-publish";

// Throws TToolRefusal unless target may receive a site:
//  - its parent folder exists;
//  - it does not exist, or it is a folder (not a link to one) that is empty,
//    holds the marker, or may be replaced (replace_foreign);
//  - it is not the competition file and holds no name of it (hard links
//    included), since replacing the folder would delete it.
void CheckSiteTarget(const std::filesystem::path& target,
                     const std::filesystem::path& competition_file, bool replace_foreign);

class TSiteFolder {
public:
    // Creates a new, empty folder beside target (absolute, without trailing
    // separator). Throws TToolRefusal when the target's parent cannot take it.
    explicit TSiteFolder(const std::filesystem::path& target);
    // Removes the building folder and everything in it: the unfinished site,
    // or, after Commit replaced an existing target, the old site.
    ~TSiteFolder();
    TSiteFolder(const TSiteFolder&) = delete;
    TSiteFolder& operator=(const TSiteFolder&) = delete;

    // Where the site is built.
    const std::filesystem::path& Path() const { return building_; }

    // Writes the marker, then puts the new folder in the target's place in
    // one step, exchanging it with an existing target, whose old contents are
    // then removed. Throws TToolRefusal when the move fails; the target is
    // then as it was.
    void Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path building_;
    bool committed_ = false;
};
