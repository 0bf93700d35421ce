// The copy run's rules, free of any window: destination names, the
// free-space sum, how the meter advances, and the copy run itself. The
// destination dialog and the command line share them.
#pragma once

#include "backup/Layout.h"
#include "components/Helpers.h"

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
        : EFCreateError("Cannot create file " + name), name_(std::move(name)), destination_(destination)
    {
    }
    const std::string& name() const { return name_; }
    // The destination directory itself, rather than a file to make in it.
    bool destination() const { return destination_; }

private:
    std::string name_;
    bool destination_;
};

// Sum of FileSizeByName over the entries; an entry whose file is missing adds
// nothing.
std::int64_t TotalSize(const std::vector<std::string>& entries);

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
};

struct CopyRunResult {
    std::size_t copied = 0;
    std::vector<std::string> skipped;   // destinations left as they were
    bool aborted = false;
};

// Copies every entry, in order, into `directory`, each file taking its name
// only once it is complete. What the directory holds of copies that runs
// killed midway left is removed first. A failed copy raises the CopyFile
// exception (EFCreateError as well for a name that would not land directly
// in the directory, ERefusedName for a directory no DOS path can be); files
// copied before it stay in place, and `result` says what was done until then.
// With `layout.keepFolders` each file lands in its folder below the
// directory (made as needed; one that cannot be made stops the run as a file
// that cannot be created); with `layout.keepDates` each copy carries its
// source's modification time.
void RunCopy(const std::vector<std::string>& entries, const std::string& directory, bool overwrite,
             const CopyRunHooks& hooks, CopyRunResult& result, const Layout& layout = {});
CopyRunResult RunCopy(const std::vector<std::string>& entries, const std::string& directory, bool overwrite,
                      const CopyRunHooks& hooks, const Layout& layout = {});

} // namespace backup
