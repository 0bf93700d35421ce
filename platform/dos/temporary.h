// Temporary names, the journal that proves them ours, and directories of one
// run's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos {

// What the layer makes for a moment (a file that has no final name yet, the
// directory of one run) is named "~PB<pid>-<tag>". Such a name proves
// nothing: what a run made is removed by a later run only when the journal
// of the run that made it names it, with its device and inode.

// Device and inode of a file.
using Identity = std::pair<std::uint64_t, std::uint64_t>;
// Of the file at `path`, {0, 0} when there is none.
Identity fileIdentity(std::string_view path);

// A directory of one run's own inside `parent`, freshly made under a
// temporary name, and beside it the run's journal ("<name>.JNL"), locked
// while the object lives. What the run names for a moment (on any thread,
// while the directory lives) is written to the journal, so that if the
// process dies a later run removes exactly that. When the object goes, the
// directory goes with everything in it, every temporary file the journal
// names, and the journal.
class PrivateDirectory {
public:
    PrivateDirectory() = default;
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
    // DOS error code; `parent` must exist.
    int create(std::string_view parent);
    // The name create() tries first in a parent where no such name is taken.
    static std::string firstName();
    // Its DOS path, without a trailing backslash; empty before create().
    const std::string& path() const { return path_; }
    // The journal, open for appending, for a program of ours that makes
    // temporary files on this run's behalf (see appendToJournal()); -1 when none.
    int journalDescriptor() const { return journal_; }
    // Removes it now; DOS error code.
    int remove();

private:
    std::string path_, host_, journalHost_;
    int journal_ = -1;
};

// Writes to the journal open as `journal` that the file open as `fd` now
// has the temporary host name `host`: for a program started by a run, which
// hands it the descriptor.
void appendToJournal(int journal, const std::string& host, int fd);

// What runs that died left in staging root `root`: each journal whose lock
// is free and that proves itself a run's own is settled (the temporary files
// it names removed, files it kept aside put back or, where their
// replacements were accepted, removed; see KeptFile; the NameLocks it held
// let go of) and removed with the run's directory. A journal that names a file kept under a NameLock that
// someone else holds is left for later; `held` is one this process holds
// itself. Nothing else is touched, and nothing through a link. Returns, as
// DOS paths, the folders in `root` that no journal proves a run's own (each
// left as it is).
class NameLock;
std::vector<std::string> removeAbandoned(std::string_view root, const NameLock* held = nullptr);

} // namespace dos
