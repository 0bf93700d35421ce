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

// Each file of the list once, in list order: a repeated entry, or the same
// file under another spelling of its name, is taken where it first comes.
std::vector<std::string> DistinctEntries(const std::vector<std::string>& entries);

// Files of the list that one backup holds only one of: in a flat
// destination, those of one file name (without regard to case); with
// folders kept, in a destination that does not tell letter case apart, those
// whose paths differ only in case. Of the distinct entries; only the last of
// each stays.
struct NameClash {
    std::string name;                   // the name they share, in capitals
    std::vector<std::string> entries;   // in list order; the last is kept
};
std::vector<NameClash> NameClashes(const std::vector<std::string>& entries, const Layout& layout = {});
// Where a backup with folders kept goes into `directory`: whether that
// destination folds letter case, asked only when some paths of the list
// differ in case alone; the clashes that it makes there (none for an
// archive, whose members keep their case).
std::vector<NameClash> BackupClashes(const std::vector<std::string>& entries, std::string_view directory,
                                     const Layout& layout, bool archive);
// The entries a backup copies or packs: the distinct entries, less every
// clash's but the last.
std::vector<std::string> BackedUpEntries(const std::vector<std::string>& entries, const std::vector<NameClash>& clashes);
// What a backup into `directory` takes of the list, worked out once for a
// run: the job tells the clashes and hands the files down to the copy run,
// the packing or their dry runs; verify and restore look for these files.
class TakenEntries {
public:
    TakenEntries(const std::vector<std::string>& entries, std::string_view directory, const Layout& layout,
                 bool archive);
    const std::vector<NameClash>& clashes() const { return clashes_; }   // BackupClashes
    const std::vector<std::string>& files() const { return files_; }     // BackedUpEntries

private:
    std::vector<NameClash> clashes_;
    std::vector<std::string> files_;
};
// The entries of a clash that are not kept, in list order, joined by ", ".
std::string Dropped(const NameClash& clash);
// The warning that lists them: each clash and the entry that is kept.
std::string ClashWarning(const std::vector<NameClash>& clashes, const Layout& layout = {});

} // namespace backup
