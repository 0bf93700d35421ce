// What pelbury backup came to, as a dry run's lines and in the JSON document.
#pragma once

#include "cli/Output.h"
#include "core/backup/BackupJob.h"

#include <string>
#include <vector>

namespace cli {

// The line for each thing a dry run finds the run would do: "copy:",
// "replace:", "skip:" (already there), "pack:" or "archive:", with the paths.
std::string PlannedLine(const backup::Planned& p, const OutputOptions& output);
// The dry run's closing line: what the run would do, and its exit status.
std::string PlanSummary(const backup::BackupOutcome& outcome, int status);

// What the backup was asked to do, for the document.
struct BackedUp {
    std::string directory;
    const std::vector<std::string>& entries;
    bool zip = false, dryRun = false;
};
// The run's fields of the document: destination, entries, what it copied or
// would do, what it left alone, the clashes, the changed sources, its ending.
void AddBackupToDocument(Document& document, const BackedUp& run, const backup::BackupOutcome& outcome);

} // namespace cli
