// The program's settings: the record the running program consults, and the
// reads and writes of the settings file each window makes. Every function opens
// the file by its bare name, makes its calls and lets go of it before
// returning, so each one sees what the last write left. None of them shows
// anything; the windows hand in what their controls hold and put the results
// back into them.
//
// Sections and keys of the file:
//   [Masks]        Mask1 .. Mask5
//   [Settings]     DefPath, IncMak, Overwrite, ZipFiles, Complete, KeepFolders, KeepDates,
//                  DatedBackups, KeepBackups, UpdateOnly
//   [Zip Options]  ZipCompression, ZipMinimized
//   [Delphi]       DelphiPath, Run, Minimized
#pragma once

#include "core/helpers/bounded.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

struct TProgramSettings {
    // Exclusion masks 1 to 5 at index 0 to 4 (".pas": an extension with its dot).
    std::array<ShortString<4>, 5> Masks;
    // Compression option for the archiver's command line: "-ex", "-ef", "-es",
    // or whatever the file holds ("-ei" when it holds nothing).
    ShortString<25> ZipCompression;
    // Initial directory of the open-project and open-set dialogs.
    ShortString<128> DefPath;
    // The IDE's executable, the start of its command line.
    ShortString<128> DelphiPath;
    // "New": start the IDE without a project; anything else: with the current one.
    ShortString<10> Run;
    bool Minimized = false;      // start the IDE minimised
    bool ZipMinimized = false;   // run the archiver minimised
    // What a backup holds and how: every file the compiler reads rather than
    // the project file's list; each file in its folder, in its own letter
    // case; each with its own modification time.
    bool Complete = false;
    bool KeepFolders = false;
    bool KeepDates = false;
    // Each backup into a dated name of its own, of which the KeepBackups
    // newest stay (0: all); a copy run copies only what changed.
    bool DatedBackups = false;
    unsigned KeepBackups = 0;
    bool UpdateOnly = false;
};

// Process-wide; empty texts and false flags until LoadProgramSettings.
extern TProgramSettings ProgramSettings;

// Sets the check mark of the main window's Include .DPR File command.
using IncludeMark = std::function<void(bool checked)>;

// The compression methods the preferences dialog offers; None when the stored
// option is none of theirs.
enum class CompressionMethod { None, Maximum, Implode, Shrink };

// Fills ProgramSettings from the file and marks the Include .DPR File command
// with the stored "IncMak". Missing values take their defaults.
void LoadProgramSettings(const IncludeMark& markInclude);

// What the preferences dialog takes from the file when it is created.
struct PreferencesFromFile {
    bool IncMak = false;            // "Include .DPR File"
    bool Overwrite = false;         // "Always Overwrite"
    bool ZipFiles = false;          // "Always .ZIP Files"
    CompressionMethod Compression = CompressionMethod::None;
};
// Marks the Include .DPR File command with the stored "IncMak" and refreshes
// ProgramSettings.ZipCompression; the method is chosen by an exact,
// case-sensitive match of the stored option.
PreferencesFromFile ReadPreferences(const IncludeMark& markInclude);

// The preferences dialog's controls at OK.
struct PreferencesControls {
    std::string DefDir;          // default project directory field
    bool MakFile = false;        // "Include .DPR File"
    bool ZipMinimized = false;   // "Run .ZIP Minimized"
    bool AlwaysOverwrite = false;
    bool AlwaysZip = false;
    CompressionMethod Compression = CompressionMethod::None;
    std::string VBDirectory;     // the IDE's executable field
    bool NewProj = false;        // run method "New Project" (otherwise "Current Project")
    bool VBMinimized = false;    // "Run Minimized"
    bool Complete = false;       // the "Backup Contents" page
    bool KeepFolders = false;
    bool KeepDates = false;
    bool DatedBackups = false;
    unsigned KeepBackups = 0;
    bool UpdateOnly = false;
};
// Stores the dialog's settings key by key and updates ProgramSettings and the
// Include .DPR File mark. With no compression method selected the stored
// option stays as it is. A refused write throws profile::EIniFileException:
// the keys written before it stay written, the later ones are not, and the
// record fields and mark already changed keep their new values.
void SavePreferences(const PreferencesControls& controls, const IncludeMark& markInclude);

// The number of dated backups to keep, as stored: digits alone, 0 (keep
// all) for anything else.
unsigned KeepBackupsOf(std::string_view stored);

// The exclusion dialog's OK: masks 1 to 5 go into ProgramSettings (each cut to
// 4 characters) and then to the file. A refused write throws
// profile::EIniFileException and ends the save at that mask.
void SaveExclusionMasks(const std::array<std::string, 5>& fields);

// What the backup destination dialog takes from the file when it is created.
struct DestinationOptions {
    bool Overwrite = false;   // "Overwrite Files"
    bool ZipFiles = false;    // ".ZIP Files"
};
DestinationOptions ReadDestinationOptions();
