// ZIP packaging of a backup list: the archive's name, the archiver's
// arguments, and the whole sequence from the confirmation to the checked
// archive, the same for the destination dialog and the command line, which
// only answer its hooks in their own way.
#pragma once

#include "backup/Layout.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TExec;

namespace backup {

// The project file's name part with its extension replaced by ".zip"
// (appended when it has none).
std::string ArchiveName(std::string_view projectFile);
// AddBackslash(directory), then the archive name in capitals; the directory
// keeps its case.
std::string ArchivePath(std::string_view directory, std::string_view archiveName);
// The confirmation before packing: message 1091, two line breaks written as
// LF CR, then AddBackslash(directory) and the archive name in capitals.
std::string ZipConfirmation(std::string_view directory, std::string_view archiveName);
// Both P\PKZ.BAT and P\PKZIP.EXE are there (P: the program directory).
bool ArchiverPresent(std::string_view programDir);

// "P\PKZ.BAT -m COMPRESSION ARCHIVE PATTERN" as text, for the length check
// and for messages; a part holding a blank is shown in double quotes. With
// `recursive` ("-r" after "-m") the archiver packs the folders below the
// pattern's directory too, each file under its path there.
std::string ZipCommandLine(std::string_view programDir, std::string_view compression, std::string_view archivePath,
                           std::string_view pattern, bool recursive = false);
// What the archiver is started with: the same parts, one element each, so
// that no name can become another argument. An empty option is left out.
std::vector<std::string> ArchiverArguments(std::string_view programDir, std::string_view compression,
                                           std::string_view archivePath, std::string_view pattern,
                                           bool recursive = false);

struct PackOptions {
    std::string compression;   // the archiver's option, as stored
    bool minimized = false;    // the archiver's window starts minimized
    Layout layout;             // members in their folders, with their dates
};

// A failure that ends the packing after the confirmation.
struct PackFailure {
    std::string message;                 // what the window shows
    std::string detail;                  // more for the command line; may be empty
    std::optional<std::uint16_t> code;   // the start failure code, for ShowErrorMsg
};

// How far the packing is: its copies staged, or the files in the archive.
struct PackProgress {
    enum Phase { Staging, Archiving } phase = Staging;
    std::size_t files = 0, totalFiles = 0;
    std::int64_t bytes = 0, totalBytes = 0;
};

// What PackList asks of whoever runs it. `confirm` must be set; the others
// may be empty.
struct PackHooks {
    // The confirmation; false stops before anything is touched.
    std::function<bool(const std::string& text)> confirm;
    // Confirmed: the work begins.
    std::function<void()> working;
    // The files are about to be staged.
    std::function<void()> staging;
    std::function<void(const PackFailure&)> failed;
    // Now and then while it stages and while the archiver packs (the
    // archiver tells how far it is); set, it costs a look at each size first.
    std::function<void(const PackProgress&)> progress;
    // Now and then while a staged copy is on its way, so that a window stays alive.
    std::function<void()> waiting;
};

enum class PackResult { Declined, Packed, Failed };

// Packs the entries into DIRECTORY\PROJECT.ZIP with the archiver beside the
// program: stages them into a directory of this run's own, runs the
// archiver on that directory through `archiver` (waiting for it), and
// checks that the archive holds exactly what was staged; an archive that
// does not is not left under the name, the previous one is put back. The
// staging directory is gone when PackList returns, however it returns.
// Raises ERefusedName for a destination, archive or staged name that no
// DOS path can hold, before anything is staged, and what CopyFile raises
// for a file that cannot be staged.
PackResult PackList(const std::vector<std::string>& entries, std::string_view projectFile, std::string_view directory,
                    const PackOptions& options, TExec& archiver, const PackHooks& hooks);

} // namespace backup
