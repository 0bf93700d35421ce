// Whether a backup still holds the list it was made of: each entry against
// its copy in a backup directory or its member in a ZIP archive.
#pragma once

#include "core/backup/Layout.h"

#include <string>
#include <vector>

namespace backup {

struct Difference {
    // Damaged: a member that does not read back to its own size and CRC.
    enum Kind { Missing, Different, Damaged } kind;
    std::string entry;   // the listed file
    std::string copy;    // where its copy should be: a path, or a member name
};

// Each file a backup into `directory` takes (TakenEntries) compared byte
// for byte with its copy there, laid out as `layout` says: of files one name
// holds, only the last, which the backup kept. A source that cannot be read
// counts as different.
std::vector<Difference> VerifyDirectory(const std::vector<std::string>& entries, const std::string& directory,
                                        const Layout& layout);
// The same against the members of a ZIP archive: every member read back
// and inflated on all processors, a member that does not come to its own
// size and CRC damaged, and each against its source's size and CRC.
// Throws std::runtime_error naming an archive that cannot be read as one.
std::vector<Difference> VerifyArchive(const std::vector<std::string>& entries, const std::string& archive,
                                      const Layout& layout);
// VerifyDirectory when `backup` is a directory, else VerifyArchive.
std::vector<Difference> VerifyBackup(const std::vector<std::string>& entries, const std::string& backup,
                                     const Layout& layout);

// How a line naming a difference starts: "Missing:   ", "Different: " or
// "Damaged:   ", so that the names stand in one column.
std::string DifferenceLabel(Difference::Kind kind);

// The line under the differences, in Verify Backup's window and `pelbury
// verify` alike: the backup holds the list, or how many files it does not.
std::string VerifySummary(const std::vector<Difference>& differences, const std::string& backup);

} // namespace backup
