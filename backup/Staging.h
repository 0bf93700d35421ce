// Where ZIP packaging stages its copies: one directory of each run's own,
// inside the staging root beside the program (or in the user's cache when
// the program's directory is not the user's to write).
#pragma once

#include "platform/dos/dos.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace backup {

// The staging root for program directory P (a DOS path without a trailing
// backslash, "C:" for a root directory): P\temp; when the user may not
// write there (an installed copy), UserStagingDirectory() instead.
std::string StagingDirectory(std::string_view programDir);
std::string UserStagingDirectory();   // the user's cache directory's temp, as a DOS path

struct StagedFile {
    std::string name;        // as it stands in the staging directory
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
    explicit StagingRun(std::string_view programDir);

    // The run's directory, and the pattern that names its files.
    const std::string& directory() const { return dir_.path(); }
    std::string pattern() const;
    // Where entry E is staged: the run's directory and E's file-name part.
    std::string stagedName(std::string_view entry) const;
    // Refuses (ERefusedName) entries whose staged names no DOS path can
    // hold, or that would not land directly in the directory; before
    // anything is copied.
    void check(const std::vector<std::string>& entries) const;
    // Copies every entry, a few at once; a later one of the same name
    // replaces an earlier; `staged` hears of each copy's size, `waiting` runs
    // now and then while copies are on their way. Returns what it staged,
    // each name once with the size of its copy, in name order. Raises what
    // CopyFile raises for the first entry in list order that fails.
    std::vector<StagedFile> stage(const std::vector<std::string>& entries,
                                  const std::function<void(std::int64_t bytes)>& staged = {},
                                  const std::function<void()>& waiting = {}) const;
    // What the directory holds now, in name order.
    std::vector<StagedFile> staged() const;

private:
    dos::PrivateDirectory dir_;
};

} // namespace backup
