// Where a backup list comes from, read the same way for the window and the
// command line: the list New Backup builds from a project file, or a backup
// set as it was saved.
#pragma once

#include "app/BackupList.h"
#include "app/ProjectReader.h"

#include <functional>
#include <string>
#include <vector>

// What decides the list built from a project, beside the project itself.
struct ListOptions {
    bool includeProject = false;   // the Include .DPR File mark
    ExclusionMasks masks{};
    bool complete = false;         // every file the compiler reads (CompleteList.h)
};
// The options the settings file holds: its masks, include mark and Complete,
// read as the main window reads them when it is made (ProgramSettings is loaded).
ListOptions StoredListOptions();

// Where the built list goes: the scan's target, and how the entries that the
// masks name are taken out again (the window does it on its own list).
struct ListTarget {
    ScanTarget scan;
    std::function<void(const ExclusionMasks&)> removeExcluded;
};
// Marks of the build beyond the scan's: the project's own entry, when asked
// for, is in; the excluded entries are about to go.
struct BuildMoments {
    ScanMoments scan;
    std::function<void()> excluding;
};

// The list New Backup builds: the scan of `project` (its own entry, when the
// options ask for it, is `projectEntry`), or its complete list when they ask
// for that, less the entries the masks exclude. Raises what ScanUnits
// raises; entries added before stay.
void BuildProjectList(const std::string& project, const std::string& projectEntry, const ListOptions& options,
                      const ListTarget& target, const BuildMoments& moments = {});

// The totals panels' texts for a list made without the window.
struct ListTotals {
    std::string files;   // "3 Files in Project"
    std::string bytes;   // "237,567 Bytes in Project"
};
ListTotals TotalsOf(const SortedStringList& list);

// A list for the command line: a backup set (.dbb) read whole, anything else
// built as a project; `missingUnit` hears of each unit a project names that
// is not there. Raises EStreamError naming the file it could not read, and
// EUnrecognisedFile for one that is not a set or a project.
struct LoadedList {
    SortedStringList entries;
    bool fromSet = false;
    std::string setName, date;   // a set's; empty for a project
    std::string projectFile;     // a set's project, or the project itself
};
LoadedList LoadList(const std::string& source, const ListOptions& options,
                    const std::function<void(const std::string& name)>& missingUnit);

// What `list` lacks of the complete list of `project` (built with `options`
// and every file the compiler reads), in list order. Raises as
// BuildProjectList does.
std::vector<std::string> CompleteListLacks(const std::vector<std::string>& list, const std::string& project,
                                           const ListOptions& options);
// The same for SOURCE's list (LoadList) and its project.
std::vector<std::string> ListLacks(const std::string& source, const ListOptions& options,
                                   const std::function<void(const std::string& name)>& missingUnit);
// The line that sums up what a list lacks, `lacking` files.
std::string LacksSummary(std::size_t lacking);
