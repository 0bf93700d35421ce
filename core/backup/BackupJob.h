// One backup for a front end, from the list and the destination to its
// outcome: the free-space check, the files of one name, the run itself (the
// copy run or the packing into one archive), which failure says what, and
// what was done. The destination dialog and `pelbury backup` both run it and
// only answer its hooks, in boxes and painting or in lines on a terminal.
#pragma once

#include "core/backup/BackupRun.h"
#include "core/backup/Generations.h"
#include "core/backup/Layout.h"
#include "core/backup/PackList.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TExec;

namespace backup {

// What the run does with the files: copies them into the directory, or
// packs them into one archive there.
enum class RunKind { Copy, Zip };

// What to back up, where, and how.
struct BackupOrder {
    std::vector<std::string> entries;   // the list, in list order
    std::string projectFile;            // the list's project, which names the archive
    std::string directory;              // the destination, a full DOS path
    RunKind kind = RunKind::Copy;
    bool overwrite = false;             // copies replace files there without asking
    Layout layout;
    std::string compression;            // the archiver's option, as stored
    bool minimized = false;             // the archiver's window starts minimized
    // Every check of the run and what it would do with each file, but
    // nothing written, made or started: no copy, no staging, no journal,
    // no archiver.
    bool dryRun = false;
    // Each run into a name of its own, PROJECT-YYYYMMDD-HHMMSS (a folder
    // the run makes, or that name with ".ZIP"), of which the `keep` newest
    // stay once it has passed its check (0: all of them).
    bool dated = false;
    std::size_t keep = 0;
    // A copy run replaces only what is not of its source's size and time.
    bool update = false;
};

// What a dry run finds the run would do with one file, or with the archive.
struct Planned {
    enum Action {
        Copy,             // a new file in the destination
        Replace,          // over a file of that name (the run overwrites)
        AlreadyThere,     // a file of that name is there: left alone unless the front end says replace
        Pack,             // into the archive, as member `destination`
        MakeArchive,      // the archive `destination`, where there is none
        ReplaceArchive,   // the archive `destination`, in place of the one there
    };
    Action action = Copy;
    std::string entry;         // the listed file; empty for the archive
    std::string destination;   // where it lands: its DOS name, its member name, the archive
};

// Dated runs, pruning and updates, as flags given (empty: not given) over
// what is stored: an update is of a copy run into one place, which an
// update asked for alone means; pruning is of dated runs.
struct RunStyle {
    bool dated = false, update = false;
    std::size_t keep = 0;
};
struct StyleChoice {
    std::optional<bool> dated, update;
    std::optional<std::size_t> keep;
};
RunStyle StyleOf(RunKind kind, const StyleChoice& given, const RunStyle& stored);

// The room a backup needs on its destination's drive.
struct Room {
    std::int64_t needed = 0;   // the sizes of the listed files that are there
    std::int64_t free = 0;     // the drive's free bytes, -1 when it cannot be measured
    bool enough() const { return free >= needed; }
};
Room RoomFor(const std::vector<std::string>& entries, char drive);
// The warning when it is short: message 1010, the free bytes, message 1020.
std::string ShortOfSpaceWarning(const Room& room);

// Said once above the sources that changed while they were copied (each
// copy holds what was read, up to the size its source had when opened).
inline constexpr std::string_view kChangedWarning =
    "These files changed while they were copied; their copies may not be whole:";

// Why a run ended without its work done, in the texts the front ends show.
struct RunFailure {
    enum Kind {
        Refused,      // a destination or a name no DOS path can hold: nothing was made
        NotCreated,   // a file could not be created in the destination or the staging directory
        Packing,      // the packing's own checks or the archiver, told through PackHooks::failed too
        Other,        // anything else the run raised
    };
    Kind kind = Other;
    std::string message;                 // the window's box; the command line's first line
    std::string detail;                  // the command line's second line (may be empty)
    std::optional<std::uint16_t> code;   // Packing: the start failure code, for ShowErrorMsg
    std::exception_ptr raised;           // all but Packing: what the run raised
    // A refused destination's box names it below the message.
    std::string boxText() const { return kind == Refused && !detail.empty() ? message + "\n\n" + detail : message; }
};
// The failure for a destination or name no DOS path can hold.
RunFailure Refusal(const ERefusedName& refused);

// What the job asks and tells. Every hook may be empty but `pack.confirm`
// for a ZIP run.
struct JobHooks {
    // The drive is short of room: go on anyway? Empty: goes on.
    std::function<bool(const Room& room)> shortOfSpace;
    // Files that one name holds in this destination, of which only the last
    // is backed up (TakenEntries::clashes): go on? Empty: goes on.
    std::function<bool(const std::vector<NameClash>& clashes)> clashes;
    // A copy run with files to copy begins, the questions before it over.
    std::function<void(const Room& room)> copying;
    CopyRunHooks copy;   // the copy run's
    PackHooks pack;      // the packing's
};

// What the job came to.
struct BackupOutcome {
    enum Ending {
        Done,        // the run went through (see complete())
        Declined,    // at a question before the run: the room, the clashes, the ZIP confirmation
        Cancelled,   // stopped on the way: Cancel, a wait for the archive given up, or a signal
        Failed,      // see `failure`
    };
    Ending ending = Done;
    Room room;                             // what the free-space check found
    std::vector<NameClash> clashes;        // only the last of each was backed up
    std::size_t copied = 0;                // files copied (a copy run)
    std::size_t upToDate = 0;              // files an update left alone
    std::string dated;                     // the dated backup's DOS path
    Pruning pruning;                       // older dated backups removed, or why not
    std::vector<std::string> leftAlone;    // destinations left as they were (a copy run)
    std::vector<std::string> changed;      // sources that changed while they were copied
    std::optional<RunFailure> failure;
    bool stopped = false;                  // a signal asked for the stop (StopRequested)
    std::vector<Planned> planned;          // a dry run's, in the order the run would go, up to a failure
    // Every listed file is in the backup as it was when it was read.
    bool complete() const { return ending == Done && leftAlone.empty() && changed.empty() && clashes.empty(); }
};

class BackupJob {
public:
    // `archiver` runs the archiver for a ZIP run.
    BackupJob(BackupOrder order, JobHooks hooks, TExec& archiver);

    // The failure for a destination that no DOS path can hold (for a ZIP run,
    // or an archive in it), before anything is made: a front end that makes
    // the directory first asks this before it does.
    std::optional<RunFailure> refusal() const;
    // The list it backs up, as ordered.
    const std::vector<std::string>& entries() const { return order_.entries; }

    // The whole job. The failures a backup has are in the outcome, whatever
    // the run raised; nothing is raised but what is not a std::exception.
    BackupOutcome run();

private:
    // The run itself, once the questions before it are answered, on the
    // files the run takes.
    void copyFiles(BackupOutcome& outcome, const TakenEntries& taken, const std::string& directory);
    // `fresh`: a dated archive, which never takes the place of one there.
    void packFiles(BackupOutcome& outcome, const TakenEntries& taken, const std::string& archiveName, bool fresh);
    // The same for a dry run: what they would do, raising as they would.
    void planCopy(BackupOutcome& outcome, const TakenEntries& taken, const std::string& directory) const;
    void planPack(BackupOutcome& outcome, const TakenEntries& taken, const std::string& dated) const;

    const BackupOrder order_;
    const JobHooks hooks_;
    TExec& archiver_;
};

} // namespace backup
