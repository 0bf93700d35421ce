// Where a run keeps what is its own: a directory of each run's own, with
// the run's journal, inside the staging root beside a build tree's program (or in
// the user's cache, for an installed copy and when the program's directory
// is not the user's to write);
// ZIP packaging stages its copies there.
#pragma once

#include "core/backup/Layout.h"
#include "platform/dos/dos.h"

#include <algorithm>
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

// What a run says on the side: a folder in the staging root that it leaves
// alone, say. Empty: the line goes to standard error.
using Notice = std::function<void(const std::string& text)>;

// One run's directory, made after what runs that died left in the staging
// root is put right (dos::removeAbandoned), and removed with all it holds
// when the run is over, however it ends.
class RunDirectory {
public:
    // Makes the staging root when it is missing (P\Temp, one level) and the
    // run's directory in it; throws std::runtime_error naming a directory
    // that cannot be made. A folder in the root that nothing proves a run's
    // own is named through `notice`, once a process.
    RunDirectory(std::string_view programDir, Notice notice);

    const std::string& root() const { return root_; }
    const std::string& directory() const { return dir_.path(); }
    int journalDescriptor() const { return dir_.journalDescriptor(); }
    // Puts right again what runs that died left, now that `held` is this
    // run's: the files they kept aside under that name.
    void settleAbandoned(const dos::NameLock& held) const;

private:
    void named(const std::vector<std::string>& foreign) const;
    std::string root_;
    Notice notice_;
    dos::PrivateDirectory dir_;
};

// Where a run of program directory P would stage, for a dry run that makes
// nothing: its directory's name in the staging root, as it is made first.
std::string ProspectiveRunDirectory(std::string_view programDir);

// Where entry E is staged in run directory D: D and E's file-name part, or
// with folders kept E's path below `common`.
std::string StagedName(std::string_view directory, std::string_view entry, const Layout& layout,
                       std::string_view common);
// Refuses (ERefusedName, naming the entry) entries whose staged names in D
// no DOS path can hold, or that would not land in D; returns the entries'
// common folder that the names with folders kept are below.
std::string CheckStagedNames(const std::vector<std::string>& entries, std::string_view directory,
                             const Layout& layout);

struct StagedFile {
    std::string name;        // its path in the staging directory, folders joined by '/'
    std::int64_t size = 0;
    std::uint32_t crc = 0;   // of the bytes staged, as they were read
    bool changed = false;    // its source changed while it was copied
    unsigned folder = 0;     // the folder of a spread staging that holds it
    std::size_t listed = 0;  // where the file it is a copy of is in the list staged
};

// Places 0 to n - 1 in the order `compare` (-1, 0, 1) gives name(i), ties
// in place order; names mostly in order already cost one look.
template <typename Name, typename Compare>
std::vector<std::uint32_t> NameOrder(std::size_t n, const Name& name, const Compare& compare)
{
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = std::uint32_t(i);
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
        const int c = compare(name(a), name(b));
        return c != 0 ? c < 0 : a < b;
    };
    if (!std::is_sorted(order.begin(), order.end(), before)) std::sort(order.begin(), order.end(), before);
    return order;
}

// One run's staging: the run's directory, holding only the copies this run
// made.
class StagingRun {
public:
    // As RunDirectory. With `layout.keepFolders` each entry is staged in its
    // folder below the run's directory (its path below the entries' common
    // folder, as with a copy, in its own letter case); with
    // `layout.keepDates` each copy keeps its source's time.
    StagingRun(std::string_view programDir, const Layout& layout = {}, Notice notice = {});

    const RunDirectory& run() const { return run_; }
    // The run's directory, and the pattern that names its files.
    const std::string& directory() const { return run_.directory(); }
    std::string pattern() const;
    // The files of a long flat list are spread over a few folders of the
    // run's directory, so that no one directory's lock makes every copy and
    // every delete wait in turn; the archiver, told so (kSpreadFolders),
    // packs them as the files of the run's directory, by their file names.
    bool spread() const { return folders_ > 1; }
    // Where entry E is staged: the run's directory and E's file-name part
    // (in a folder of its own when spread), or with folders kept its path
    // below the common folder of the entries last checked.
    std::string stagedName(std::string_view entry) const;
    // Takes the entries' common folder, or how many folders a flat list is
    // spread over, and refuses (ERefusedName, naming the entry) entries
    // whose names in the directory no DOS path can hold, or that would not
    // land in it; before anything is copied.
    void check(const std::vector<std::string>& entries);
    // Copies every entry, a few at once, each under a staged name of its own
    // (TakenEntries gives such entries); `staged` hears of each copy's
    // size, `waiting` runs now and then while copies are on their way.
    // Returns what it staged in name order, each copy's size and the CRC-32
    // of its bytes as read, and where in `entries` each comes from. Refuses (EFCreateError) a list two of whose entries
    // share a staged name before anything is copied; raises what CopyFile
    // raises for the first entry in list order that fails; a stop
    // (StopRequested) ends it early with RunStopped.
    std::vector<StagedFile> stage(const std::vector<std::string>& entries,
                                  const std::function<void(std::int64_t bytes)>& staged = {},
                                  const std::function<void()>& waiting = {}) const;
    // What the directory holds now, folders and all (the files of spread
    // folders by their file names), in name order.
    std::vector<StagedFile> staged() const;
    // Removes the copies `stage` made, on several processors, and each
    // spread folder they leave empty: once the archive holding them is known
    // good (the run's directory goes with the run in any case).
    void removeStaged(const std::vector<StagedFile>& files) const;

private:
    // The folder of the run's directory that a spread file of this name is
    // staged in.
    unsigned folderOf(std::string_view fileName) const;
    RunDirectory run_;
    Layout layout_;
    std::string common_;
    unsigned folders_ = 1;
};

// What tells the archiver that the files of the pattern's directory are
// spread over its folders.
inline constexpr const char* kSpreadFolders = "PKZIP_SPREAD_FOLDERS=1";

} // namespace backup
