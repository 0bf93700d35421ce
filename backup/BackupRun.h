// The backup run's rules, free of any window: destination names, the
// free-space sum, how the meter advances, the copy run itself, and the archive
// name, staging and archiver command line of ZIP packaging. The destination
// dialog and the command line share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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
};

struct CopyRunResult {
    std::size_t copied = 0;
    std::vector<std::string> skipped;   // destinations left as they were
    bool aborted = false;
};

// Copies every entry, in order, into `directory`. A failed copy raises the
// CopyFile exception (EFCreateError as well for a name that would not land
// directly in the directory); files copied before it stay in place.
CopyRunResult RunCopy(const std::vector<std::string>& entries, const std::string& directory, bool overwrite,
                      const CopyRunHooks& hooks);

// ---- ZIP packaging ---------------------------------------------------------------

// The project file's name part with its extension replaced by ".zip"
// (appended when it has none).
std::string ArchiveName(std::string_view projectFile);
// AddBackslash(directory), then the archive name in capitals; the directory
// keeps its case.
std::string ArchivePath(std::string_view directory, std::string_view archiveName);
// The confirmation before packing: message 1091, two line breaks written as
// LF CR, then AddBackslash(directory) and the archive name in capitals.
std::string ZipConfirmation(std::string_view directory, std::string_view archiveName);

// Program directory P: the DOS path without a trailing backslash ("C:" for a
// program in a root directory).
// Staging happens in P\temp; when the user may not write there (an installed
// copy), in UserStagingDirectory() instead.
std::string StagingDirectory(std::string_view programDir);           // P\temp
std::string UserStagingDirectory();   // $XDG_CACHE_HOME/pelbury/temp as a DOS path
std::string StagedName(std::string_view programDir, std::string_view entry);   // P\temp\NAME
// Both P\PKZ.BAT and P\PKZIP.EXE are there.
bool ArchiverPresent(std::string_view programDir);
// Creates P\Temp unless P\temp exists; throws std::runtime_error naming it.
void EnsureStagingDirectory(std::string_view programDir);
// Copies every entry into the staging directory; a later entry of the same
// name replaces an earlier one. Raises what CopyFile raises.
void StageFiles(const std::vector<std::string>& entries, std::string_view programDir);

// "P\PKZ.BAT -m COMPRESSION ARCHIVE P\temp\*.*", the compression option as
// stored. A path holding a blank is put in double quotes, so the launcher
// keeps it one argument. The caller refuses a line longer than kPathCapacity
// rather than run it cut off.
std::string ZipCommandLine(std::string_view programDir, std::string_view compression, std::string_view archivePath);

// The archive as it was before the archiver ran, to tell afterwards whether
// the archiver made it anew (it always writes a fresh file and renames it
// into place, and leaves an older archive alone when it fails).
struct ArchiveStamp {
    std::optional<std::filesystem::file_time_type> written;
};
ArchiveStamp StampOf(std::string_view archivePath);
bool Renewed(const ArchiveStamp& before, std::string_view archivePath);

} // namespace backup
