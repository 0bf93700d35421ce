// Where ZIP packaging stages its copies: one directory of each run's own,
// inside the staging root beside a build tree's program (or in the user's
// cache, for an installed copy and when the program's directory is not the
// user's to write).
#pragma once

#include "backup/Layout.h"
#include "platform/dos/dos.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace backup {

// The file the install puts in the program directory it installs to, and a
// build tree's never holds.
inline constexpr const char* kInstalledMarker = "INSTALLED";
// Whether program directory P (a DOS path) is an installed copy's, for any
// install prefix: it holds the marker.
bool InstalledProgramDirectory(std::string_view programDir);

// The staging root for program directory P (a DOS path without a trailing
// backslash, "C:" for a root directory): UserStagingDirectory() for an
// installed copy, whoever runs it, and when the user may not write P;
// otherwise P\temp.
std::string StagingDirectory(std::string_view programDir);
std::string UserStagingDirectory();   // the user's cache directory's temp, as a DOS path

struct StagedFile {
    std::string name;        // its path in the staging directory, folders joined by '/'
    std::int64_t size = 0;
};

// One run's staging: a fresh directory inside the staging root that holds
// only the copies this run made, removed with them when the run is over,
// however it ends. Directories left by runs that died are removed first.
class StagingRun {
public:
    // Makes the staging root when it is missing (P\Temp, one level) and the
    // run's directory in it; throws std::runtime_error naming a directory
    // that cannot be made.
    // With `layout.keepFolders` each entry is staged in its folder below
    // the run's directory (its path below the entries' common folder, as
    // with a copy); with `layout.keepDates` each copy keeps its source's time.
    explicit StagingRun(std::string_view programDir, const Layout& layout = {});

    // The run's directory, and the pattern that names its files.
    const std::string& directory() const { return dir_.path(); }
    std::string pattern() const;
    // Where entry E is staged: the run's directory and E's file-name part,
    // or with folders kept its path below the common folder of the entries
    // last checked.
    std::string stagedName(std::string_view entry) const;
    // Takes the entries' common folder and refuses (ERefusedName) entries
    // whose staged names no DOS path can hold, or that would not land in the
    // directory; before anything is copied.
    void check(const std::vector<std::string>& entries);
    // Copies every entry, a few at once; a later one of the same staged name
    // replaces an earlier; `staged` hears of each copy's size, `waiting` runs
    // now and then while copies are on their way. Returns what it staged,
    // each name once with the size of its copy, in name order. Raises what
    // CopyFile raises for the first entry in list order that fails.
    std::vector<StagedFile> stage(const std::vector<std::string>& entries,
                                  const std::function<void(std::int64_t bytes)>& staged = {},
                                  const std::function<void()>& waiting = {}) const;
    // What the directory holds now, folders and all, in name order.
    std::vector<StagedFile> staged() const;

private:
    dos::PrivateDirectory dir_;
    Layout layout_;
    std::string common_;
};

} // namespace backup
