// The way back from a backup: each file of a list, or everything a backup
// holds, written back from a backup directory or archive, flat or with its
// folders kept (told from what the backup holds), to the entries' own places
// or below a directory. The window's Restore dialog and `pelbury restore`
// both plan it, show its preview and run it.
#pragma once

#include "core/backup/Layout.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace backup {

struct RestoreOrder {
    std::vector<std::string> entries;   // the list; empty: every file the backup holds
    std::string backup;                 // a backup directory or archive, a full DOS path
    std::string to;                     // empty: each entry's own place (needs entries)
    bool overwrite = false;             // a file that differs is replaced without asking
};

// One file of the restore, as the plan found it.
struct RestoreItem {
    enum State {
        Absent,    // not there: it is written
        Same,      // equal to the backup's copy: left alone, counted
        Differs,   // replaced with Overwrite (or a Yes), else left alone
        Lacking,   // the backup holds no copy of it
        Refused,   // a member whose name no path below the directory can hold (outside it, or no DOS name)
    };
    State state = Absent;
    std::string target;   // where it goes, a DOS path
    std::string copy;     // its copy: a path in the backup directory, or a member name
};

struct RestoreHooks {
    // Before each file is written: the meter value, the copy and the target.
    std::function<void(int meter, const std::string& copy, const std::string& target)> showing;
    // A file differs from the backup's copy: replace it? Asked only without
    // Overwrite. Empty: No.
    enum Answer { Yes, No, Cancel };
    std::function<Answer(const std::string& target)> replace;
    // Between two files: true stops the run before the next one.
    std::function<bool()> aborted;
};

struct RestoreOutcome {
    std::size_t restored = 0, same = 0;
    std::vector<std::string> leftAlone;   // targets that differ, left as they were
    std::vector<std::string> lacking;     // targets the backup holds no copy of
    std::vector<std::string> damaged;     // targets whose copy did not read back as stored
    std::vector<std::string> refused;     // members whose names no path below the directory can hold
    bool cancelled = false;               // by Cancel, the `aborted` hook or a stop
    bool complete() const
    {
        return !cancelled && leftAlone.empty() && lacking.empty() && damaged.empty() && refused.empty();
    }
};

class Restore {
public:
    // Reads the backup and compares each file with its copy. Throws
    // std::runtime_error for an archive that cannot be read as one, and for
    // a backup that is neither a directory nor a file.
    explicit Restore(RestoreOrder order);
    ~Restore();
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

    const std::vector<RestoreItem>& items() const { return items_; }
    // What the backup was taken for: folders kept or flat.
    bool keepsFolders() const { return layout_.keepFolders; }
    // The dry run's lines: each file to write, replace or leave alone (or,
    // where the run `asks`, to ask about), and what the backup lacks; the
    // files already equal are counted only.
    std::vector<std::string> preview(bool asks = false) const;
    std::string previewSummary() const;

    // Writes the files, each taking its name only once complete, making
    // missing folders, each with its copy's modification time. A file that
    // cannot be written raises the stream errors of core/helpers/Helpers.h
    // (what was restored until then stays).
    RestoreOutcome run(const RestoreHooks& hooks);

private:
    struct Source;
    void planDirectory();
    void planArchive();
    bool writeItem(std::size_t i, bool replace, RestoreOutcome& outcome);

    RestoreOrder order_;
    Layout layout_;
    std::vector<RestoreItem> items_;
    std::unique_ptr<Source> source_;
};

// Whether a backup directory or archive keeps the entries in their folders:
// an archive with members in folders; a directory under which more of them
// are found in their folders than directly in it.
bool BackupKeepsFolders(const std::vector<std::string>& entries, const std::string& backup);

// The line under a restore: how many files were restored from where, and
// how many were already as in the backup.
std::string RestoreSummary(const RestoreOutcome& outcome, const std::string& backup);

} // namespace backup
