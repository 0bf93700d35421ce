// Whether a backup still holds the list it was made of: each entry against
// its copy in a backup directory or its member in a ZIP archive.
#pragma once

#include "backup/Layout.h"

#include <string>
#include <vector>

namespace backup {

struct Difference {
    enum Kind { Missing, Different } kind;
    std::string entry;   // the listed file
    std::string copy;    // where its copy should be: a path, or a member name
};

// Each entry compared byte for byte with the copy a backup into `directory`
// made of it, laid out as `layout` says; of entries whose names clash in a
// flat layout only the last, which the backup kept, is looked for. A source
// that cannot be read counts as different.
std::vector<Difference> VerifyDirectory(const std::vector<std::string>& entries, const std::string& directory,
                                        const Layout& layout);
// The same against the members of a ZIP archive, by size and CRC.
// Throws std::runtime_error naming an archive that cannot be read as one.
std::vector<Difference> VerifyArchive(const std::vector<std::string>& entries, const std::string& archive,
                                      const Layout& layout);
// VerifyDirectory when `backup` is a directory, else VerifyArchive.
std::vector<Difference> VerifyBackup(const std::vector<std::string>& entries, const std::string& backup,
                                     const Layout& layout);

} // namespace backup
