// ZIP packaging of a backup list: the archive's name, the archiver's
// arguments, and the whole sequence from the confirmation to the checked
// archive, the same for the destination dialog and the command line, which
// only answer its hooks in their own way.
#pragma once

#include "core/backup/Layout.h"
#include "core/backup/Staging.h"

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
// Only an option the archiver knows is passed (KnownArchiverOption).
std::vector<std::string> ArchiverArguments(std::string_view programDir, std::string_view compression,
                                           std::string_view archivePath, std::string_view pattern,
                                           bool recursive = false);

// Refuses (ERefusedName) a destination directory, or the archive of that
// name in it (ArchiveName, or a dated run's), that no DOS path can hold;
// before anything is made.
void CheckZipDestination(std::string_view directory, std::string_view archiveName);

// The compression options PKZIP.EXE knows (in any case), and no option at all.
bool KnownArchiverOption(std::string_view compression);

struct PackOptions {
    std::string compression;   // the archiver's option, as stored
    bool minimized = false;    // the archiver's window starts minimized
    Layout layout;             // members in their folders, with their dates
    std::string archiveName;   // empty: ArchiveName of the project file
    // The archive must be a new one (a dated name): when another run made
    // it while this one waited for the name, nothing is packed.
    bool fresh = false;
};

// The message for a start failure code of the archiver: 1023 for the codes
// 0 to 21, 1009 above (1000: the archiver is not there).
std::string StartFailureText(std::uint16_t code);

// A failure that ends the packing after the confirmation.
struct PackFailure {
    std::string message;                 // what the window shows
    std::string detail;                  // more for the command line; may be empty
    std::optional<std::uint16_t> code;   // the start failure code, for ShowErrorMsg
};

// What ends a packing before it stages anything, a dry run's as a run's:
// no archiver beside the program (in `programDir`), an option it does not
// know, nothing to pack into `archive`.
std::optional<PackFailure> ArchiverProblem(std::string_view programDir, std::string_view compression,
                                           const std::vector<std::string>& packed, const std::string& archive);
// The archiver's command line when it is longer than the old platform took.
std::optional<PackFailure> CommandLineProblem(const std::string& commandLine);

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
    // Another run works on the archive: about ten times a second while this
    // one waits for it, with a text that says so; false stops waiting.
    // Empty: waits as long as it takes.
    std::function<bool(const std::string& text)> waitingForArchive;
    // Something said on the side (a folder left alone in the staging root).
    Notice notice;
};

// Declined at the confirmation; Cancelled while waiting for another run on
// the archive, or by a stop (StopRequested).
enum class PackResult { Declined, Packed, Failed, Cancelled };

// Packs the files `taken` (for an archive in `directory`) into
// DIRECTORY\PROJECT.ZIP with the archiver beside the program: stages each
// once into a directory of this run's own, takes the archive's name from
// any other run (waiting for it), keeps the previous archive aside, runs
// the archiver on the staging directory through `archiver` (waiting for
// it), and reads the archive back against what was staged. Whenever the run does not end
// packed, for any reason, the previous archive is back under its name (or
// no archive, when there was none) and nothing made for the run is left.
// Raises ERefusedName for a destination, archive or staged name that no
// DOS path can hold, before anything is staged, and what CopyFile raises
// for a file that cannot be staged.
PackResult PackList(const TakenEntries& taken, std::string_view projectFile, std::string_view directory,
                    const PackOptions& options, TExec& archiver, const PackHooks& hooks);

} // namespace backup
