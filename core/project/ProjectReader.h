// The project reader's rules, free of any window: how a Delphi project file
// is read line by line, which unit each line names, and which files of the
// project's directory join the backup list. The main window and the command
// line share them.
#pragma once

#include "core/project/BackupList.h"
#include "core/helpers/bounded.h"
#include "platform/dos/dos.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A text file read the way the old run-time library read text: a line ends at
// a carriage return and a line feed right after it belongs to that line end;
// a Ctrl-Z ends the text. Files saved by editors or checkouts that write line
// feeds alone end a line at a lone line feed too.
class TextLineReader {
public:

    // Throws EFOpenError naming the file.
    void open(const std::string& path);
    void close();
    bool isOpen() const { return file_.isOpen(); }
    // True when no character is left before the end of the file or a Ctrl-Z.
    // Throws EFReadError naming the file when reading fails.
    bool eof();
    // The next line, cut to `capacity` characters; the rest of a longer line
    // is skipped. Empty at the end of the text. Throws as eof() does.
    std::string readLine(std::size_t capacity);

private:
    int peek();   // the next byte, or -1 at the end of the file
    void fill();

    dos::File file_;
    std::string path_;
    std::vector<char> buf_;
    std::size_t pos_ = 0, len_ = 0;
    bool atEnd_ = false;
};

using ExclusionMasks = std::array<ShortString<4>, 5>;

// What a scan could not take in: a file the build reads that is not there
// (a unit, an include file, a resource, a package by its name), or what the
// scan cannot work out by itself, said whole in `name`.
struct MissingFile {
    enum Kind { Unit, Include, Resource, Package, Unknown };
    Kind kind = Unit;
    std::string name;
    std::string namedIn;     // the file that names it; empty for the project reader's own scan
    std::size_t line = 0;    // its line there, 0 when not known
};
// "NAME" or "NAME, named in FILE line N": the file, or the package, and where from.
std::string MissingWhere(const MissingFile& missing);
// The warning a scan shows for it.
std::string MissingText(const MissingFile& missing);

// Where a scan puts its entries and to whom it reports a file that does not
// exist (for a unit of the project file: the completed name, in capitals).
struct ScanTarget {
    std::function<void(const std::string& entry)> add;
    std::function<void(const MissingFile& missing)> missing;
};

// An entry holds at most this many characters.
inline constexpr std::size_t kEntryLength = 255;
// Only the first 255 characters of a project line are looked at.
inline constexpr std::size_t kProjectLineLength = 255;
// At most this many resource files join one list.
inline constexpr std::size_t kMaxResourceFiles = 12;

// The unit names a project line holds. The first is the text after the
// first " in " and the character after it, up to the next apostrophe (or the
// end of the line); each later one follows " in '" after the apostrophe that
// closed the one before. Empty when the line holds no " in ".
std::vector<std::string> UnitNames(std::string_view line);

// A name completed as the system completes it while the project file's
// directory is current: relative names join that directory, a leading "\"
// starts at the root of its drive, "." and ".." fold; all in capitals.
std::string CompleteName(std::string_view name, std::string_view projectPath);
// The same against a directory worked out beforehand (a full DOS path ending
// in '\'), so that a scan completes many names at the cost of one.
std::string CompleteIn(std::string_view name, const std::string& directory);
// CompleteIn for the names the complete list completes by the many
// thousand: one with nothing to fold (no drive, no root, no empty, "." or
// ".." part) costs the joining of two texts.
std::string CompleteBelow(std::string_view name, const std::string& directory);
// A path as an entry: full, in capitals, cut to the entry's length.
std::string EntryText(std::string_view path);

// The path with the extension of its last component replaced by `extension`
// (appended when there is none).
std::string ChangeExtension(std::string_view path, std::string_view extension);

// Units and their forms, one line of the project file at a time. `opened` runs
// once the file is open, before the first line is read. Entries added before
// a read failure stay added; the failure is raised as EFOpenError or
// EFReadError naming the file, after the file is closed.
void ScanUnits(const std::string& projectPath, const ScanTarget& target, const std::function<void()>& opened = {});
// The first twelve directory entries of every kind matching "*.res" in the
// project's directory, in name order, completed and in capitals.
void ScanResources(const std::string& projectPath, const ScanTarget& target);
// The project's options file (".opt"), when an ordinary file of that name exists.
void ScanOptions(const std::string& projectPath, const ScanTarget& target);

// The moments of a scan that whoever shows it may mark: the project file is
// open, before its first line; units, resources and options have been read.
struct ScanMoments {
    std::function<void()> opened;
    std::function<void()> scanned;
};

// The whole scan: units, resources, options and, when `includeProject` is on,
// `projectEntry` (the project path in the case it was chosen in).
void ScanProject(const std::string& projectPath, bool includeProject, const std::string& projectEntry,
                 const ScanTarget& target, const ScanMoments& moments = {});

// An entry whose extension (from the last "." of its last component, with the
// dot) equals a mask in capitals, character for character. Empty masks take
// no part: they would otherwise drop every entry without an extension.
bool IsExcluded(std::string_view entry, const ExclusionMasks& masks);
// Removes every excluded entry.
void RemoveExcluded(SortedStringList& list, const ExclusionMasks& masks);
