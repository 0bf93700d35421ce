// Whether the archive the archiver left is the backup of exactly what was
// staged, and the previous archive of that name kept until that is known.
#pragma once

#include "backup/Staging.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace backup {

// What keeps the archive at `archive` from holding exactly the staged files
// (each name once, with its staged size, and nothing else); empty when it does.
std::string ArchiveProblem(std::string_view archive, const std::vector<StagedFile>& staged);

// The archive of that name as it was before the archiver ran, kept under a
// second name (no byte copied) until the new one has passed its check.
class KeptArchive {
public:
    explicit KeptArchive(std::string archive);
    ~KeptArchive();   // reject(), unless accept() came first
    KeptArchive(const KeptArchive&) = delete;
    KeptArchive& operator=(const KeptArchive&) = delete;

    // A file other than the one there before now has the archive's name.
    bool renewed() const;
    // The new archive stays; the kept one goes.
    void accept();
    // Back to how it was: the previous archive under its name again, or no
    // archive when there was none (or none could be kept). An archive the
    // archiver did not renew is left as it is.
    void reject();

private:
    std::string archive_;
    std::string aside_;   // the previous archive's second name, if kept
    std::pair<std::uint64_t, std::uint64_t> before_{0, 0};
    bool settled_ = false;
};

// Removes beside `archive` what an archiver that died while writing it left
// ("NAME.ZIP.<pid>.tmp" of a process that has ended), and the layer's own
// abandoned temporaries in that directory.
void RemoveAbandonedArchiverFiles(std::string_view archive);

} // namespace backup
