// Backup set files (.dbb), free of any window: a plain text file of lines
// ended by CR LF holding the set name, the project file's path, the date and
// time of saving, then one backup list entry a line. No signature, no count,
// no end marker; the bytes are those of the texts in memory.
#pragma once

#include "core/project/BackupList.h"

#include <QDateTime>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What each line keeps on reading.
inline constexpr std::size_t kSetNameLength = 128;
inline constexpr std::size_t kSetProjectLength = 255;
inline constexpr std::size_t kSetDateLength = 50;
inline constexpr std::size_t kSetEntryLength = 128;

// The file's text: the three header lines, then the entries in list order.
std::string FormatBackupSet(std::string_view setName, std::string_view projectFile, std::string_view date,
                            const SortedStringList& entries);

// Writes the set to a temporary file beside `path` and renames it over
// `path` once complete, so a failed save leaves the previous file as it was.
// Returns a DOS error code.
int WriteBackupSet(const std::string& path, std::string_view setName, std::string_view projectFile,
                   std::string_view date, const SortedStringList& entries);

// Receives a set as it is read, item by item, so that whatever was read before
// a failure has already arrived. `clearEntries` runs after the third line,
// before the first entry.
struct BackupSetTarget {
    std::function<void(const std::string&)> setName;
    std::function<void(const std::string&)> projectFile;
    std::function<void(const std::string&)> date;
    std::function<void()> clearEntries;
    std::function<void(const std::string&)> addEntry;
};

// Reads a set file: a line ends at CR, CR LF or a lone LF (a set written by
// hand, or by a checkout that changed its line ends), a Ctrl-Z ends the file,
// each line is cut to its capacity, missing header lines read as empty texts,
// and at least one entry is read. Throws EFOpenError or EFReadError naming the file.
void ReadBackupSet(const std::string& path, const BackupSetTarget& target);

struct BackupSetData {
    std::string setName;
    std::string projectFile;
    std::string date;
    std::vector<std::string> entries;   // in file order
};
BackupSetData ReadBackupSet(const std::string& path);
// The target ReadBackupSet(path) reads into: each item into its field of `data`.
BackupSetTarget GatherBackupSet(BackupSetData& data);

// The standard date-and-time text with the system's regional formats: the
// short date, then a blank and the long time unless the time of day is
// less than one second after midnight.
std::string DateTimeToStr(const QDateTime& when);
// The short date, a blank and the long time, always both.
std::string DateAndTimeText(const QDateTime& when);
