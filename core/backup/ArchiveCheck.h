// Whether the archive the archiver left is the backup of exactly what was
// staged: every member read back.
#pragma once

#include "core/backup/Staging.h"

#include <string>
#include <string_view>
#include <vector>

namespace backup {

// What keeps the archive at `archive` from holding exactly the staged files:
// each name once, nothing else, and each member's data, inflated again,
// coming to the size and CRC-32 of the bytes this run staged under that
// name (as they were read, not as the archive says). Empty when it does.
// Read on all processors; a stop (StopRequested) raises RunStopped.
std::string ArchiveProblem(std::string_view archive, const std::vector<StagedFile>& staged);

} // namespace backup
