// The copy run's rules, free of any window: destination names, the
// free-space sum, how the meter advances, and the copy run itself. The
// destination dialog and the command line share them.
#pragma once

#include "core/backup/Layout.h"
#include "core/backup/CopyEngine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace backup {

// Destination paths, staged copies and the archiver's command line hold at
// most this many characters.
inline constexpr std::size_t kPathCapacity = 255;

// AddBackslash(directory), then the entry's file-name part (after its last
// "\", "/" or ":"), all of it with a to z in capitals.
std::string DestinationName(std::string_view directory, std::string_view entry);

// A name made by DestinationName or StagedName names a file directly in its
// directory: a file-name part that is not empty, "." or "..", in no more than
// kPathCapacity characters. Anything else would be written somewhere else
// or under a cut-off name.
bool LandsDirectlyInDirectory(std::string_view name);

// A destination directory, archive or staged name that no DOS path can
// hold (dos::isValidPath), refused before anything is copied or staged.
class ERefusedName : public EFCreateError {
public:
    ERefusedName(std::string name, bool destination)
        : ERefusedName(std::move(name), destination, "Cannot create file ")
    {
    }
    // A listed file whose copy no DOS path could name.
    static ERefusedName listed(std::string entry)
    {
        return {std::move(entry), false, "No DOS name can hold the copy of "};
    }
    const std::string& name() const { return name_; }
    // The destination directory itself, rather than a file to make in it.
    bool destination() const { return destination_; }

private:
    ERefusedName(std::string name, bool destination, const char* saying)
        : EFCreateError(saying + name), name_(std::move(name)), destination_(destination)
    {
    }
    std::string name_;
    bool destination_;
};

// Refuses (ERefusedName) a destination directory no DOS path can hold, or
// in which no file name would fit the capacity of a path; before anything is
// made, copied or staged.
void CheckDestination(std::string_view directory);

// Where each file of a backup into `directory` lands: its DOS name, for
// messages and questions, and where it is on the host. Flat, the DOS layer
// finds an existing file of that name in any case; with folders kept, the
// path below the directory is exactly the source's host spelling.
struct Landing {
    std::string name;
    dos::Located at;      // with folders kept
    bool lands = false;   // a name that stays in the directory and fits
};
class Landings {
public:
    // For the entries a backup takes (TakenEntries::files), whose common folder
    // the kept paths are below.
    Landings(const std::string& directory, const std::vector<std::string>& entries, const Layout& layout);
    Landing of(const std::string& entry) const;
    // The folder it lands in, made as needed; false when it cannot be.
    bool makeFolder(const Landing& l) const;
    bool folderExists(const Landing& l) const;
    // What is there now.
    enum There { Nothing, File, Directory };
    There there(const Landing& l) const;
    // The copy of `entry` to it, located.
    CopyJob job(const std::string& entry, const Landing& l) const;

private:
    std::string directory_, common_, host_;
    bool keepFolders_;
};

// Free bytes of the drive with that letter (either case), -1 when it is no
// drive or cannot be measured.
std::int64_t DriveFree(char letter);

// The meter while an entry is being copied, `copiedBefore` files of `count`
// having been copied: 100 div count per copied file, counting the one under
// way, while that step is at least 1; for longer lists the share of the list
// reached, (copiedBefore + 1) * 100 div count.
int MeterValue(std::size_t copiedBefore, std::size_t count);

// What the copy run asks of whoever runs it. Every hook may be empty.
struct CopyRunHooks {
    // Before an entry is looked at: the meter value and both names.
    std::function<void(int meter, const std::string& source, const std::string& destination)> showing;
    // Whether an existing destination file may be replaced; asked only when
    // the run does not overwrite anyway. Empty: never replaced.
    std::function<bool(const std::string& destination)> overwrite;
    // Between two files: true stops the run before the next copy.
    std::function<bool()> aborted;
    // Now and then while a copy is on its way, so that a window stays alive.
    std::function<void()> waiting;
    // A file was copied: its destination and its size.
    std::function<void(const std::string& destination, std::int64_t bytes)> copied;
    // Something said on the side (a folder left alone in the staging root).
    std::function<void(const std::string& text)> notice;
};

struct CopyRunResult {
    std::size_t copied = 0;
    std::size_t upToDate = 0;           // destinations of the sources' size and time, left alone (update)
    std::vector<std::string> skipped;   // destinations left as they were
    std::vector<std::string> changed;   // sources that changed while they were copied
    bool aborted = false;               // by the `aborted` hook, or a stop (StopRequested)
};

// Copies each file the backup takes (`taken`, worked out for this
// directory and layout), in order, into `directory`, each
// taking its name only once it is complete; the run's journal lets a later
// run remove what this one leaves if it dies. A failed copy raises the CopyFile
// exception (EFCreateError as well for a name that would not land directly
// in the directory, ERefusedName for a directory no DOS path can be); files
// copied before it stay in place, and `result` says what was done until then.
// With `layout.keepFolders` each file lands in its folder below the
// directory, spelled as the host spells its source (made as needed; one that
// cannot be made stops the run as a file that cannot be created); with
// `layout.keepDates` each copy carries its source's modification time.
// With `update`, a destination file of its source's size and modification
// time is up to date and left alone, any other replaced as with
// `overwrite`, and every copy carries its source's time.
void RunCopy(const TakenEntries& taken, const std::string& directory, bool overwrite,
             const CopyRunHooks& hooks, CopyRunResult& result, const Layout& layout = {}, bool update = false);
CopyRunResult RunCopy(const TakenEntries& taken, const std::string& directory, bool overwrite,
                      const CopyRunHooks& hooks, const Layout& layout = {}, bool update = false);

// For an update, whether each entry's copy where `landings` puts it is up to
// date, the files stat'ed on several threads. Names are taken as spelled
// where no listing answers: one found otherwise is not up to date, and is
// copied.
std::vector<char> UpToDateFlags(const std::vector<std::string>& entries, const Landings& landings);

} // namespace backup
