// Where each listed file lands in a backup: directly in the destination, in
// capitals (the names of files of one name then clash), or in its folder
// below the folder all entries share, in its own letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace backup {

struct Layout {
    bool keepFolders = false;   // each file in its folder, host letter case kept
    bool keepDates = false;     // each copy with its source's modification time
};

// The folder every entry lies in, as a DOS path ending in "\" and spelled
// as on the host; empty when the entries lie on different drives.
std::string CommonFolder(const std::vector<std::string>& entries);

// An entry's path below `common` (CommonFolder), spelled as on the host,
// components joined by `separator`; the drive letter is the first folder
// when `common` is empty.
std::string KeptPath(std::string_view entry, std::string_view common, char separator = '\\');

// Where an entry lands in `directory` with folders kept: AddBackslash of the
// directory, then its KeptPath.
std::string KeptDestination(std::string_view directory, std::string_view entry, std::string_view common);

// A keep-folders destination that stays inside `directory`: below it, each
// component a name a DOS path can hold (none ".", ".." or empty).
bool LandsInDirectory(std::string_view name, std::string_view directory);

// Entries whose file names are one without regard to case: in a flat
// destination only one of them stays, the last in list order.
struct NameClash {
    std::string name;                   // the destination's file name, in capitals
    std::vector<std::string> entries;   // in list order; the last is kept
};
std::vector<NameClash> NameClashes(const std::vector<std::string>& entries);
// The warning that lists them: each clash and the entry that is kept.
std::string ClashWarning(const std::vector<NameClash>& clashes);

} // namespace backup
