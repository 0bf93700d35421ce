// Whether the archive the archiver left is the backup of exactly what was
// staged: every member read back.
#pragma once

#include "core/backup/Staging.h"

#include <string>
#include <string_view>
#include <vector>

namespace backup {

// The archive at a DOS path open for reading (a host descriptor, -1 when it
// cannot be opened), closed with the object.
class OpenArchive {
public:
    explicit OpenArchive(std::string_view archive);
    ~OpenArchive();
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// What keeps the archive at `archive` from holding exactly the staged files:
// each name once, nothing else, and each member's data, inflated again,
// coming to the size and CRC-32 of the bytes this run staged under that
// name (as they were read, not as the archive says). Empty when it does.
// Read on all processors; a stop (StopRequested) raises RunStopped.
std::string ArchiveProblem(std::string_view archive, const std::vector<StagedFile>& staged);

} // namespace backup
