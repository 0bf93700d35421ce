// Where a backup list comes from, read the same way for the window and the
// command line: the list New Backup builds from a project file, or a backup
// set as it was saved.
#pragma once

#include "core/project/BackupList.h"
#include "core/project/ProjectReader.h"

#include <cstddef>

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

// The project file an argument or a dialog names: the program of a Lazarus
// project file (.lpi), anything else itself.
std::string ProjectFileOf(const std::string& path);

using MissingReport = std::function<void(const MissingFile& missing)>;

// A list for the command line: a backup set (.dbb) read whole, anything else
// built as a project; `missing` hears of each file a project names that is
// not there. Raises EStreamError naming the file it could not read, and
// EUnrecognisedFile for one that is not a set or a project.
struct LoadedList {
    SortedStringList entries;
    bool fromSet = false;
    std::string setName, date;   // a set's; empty for a project
    std::string projectFile;     // a set's project, or the project itself
};
LoadedList LoadList(const std::string& source, const ListOptions& options, const MissingReport& missing);
// The same for a source taken as a project whatever its name: a set is
// refused as any file is that does not look like a project.
LoadedList LoadProject(const std::string& source, const ListOptions& options, const MissingReport& missing);
// The project file LoadList names for `source`, without building a list: a
// set's (the set read, and refused, as LoadList reads it) or the project.
// Raises as LoadList does.
std::string ProjectOfSource(const std::string& source);

// Would a build from a list find everything? What the complete list of its
// project holds (masks left aside) that the list lacks, the masks being the
// reason for some; and what the build reads that is found nowhere.
struct BuildCheck {
    std::vector<std::string> lacking;        // in list order
    struct Masked {
        std::string mask;   // in capitals
        std::string entry;
    };
    std::vector<Masked> masked;              // by mask, then in list order
    std::vector<MissingFile> nowhere;        // units, includes, resources, packages
    std::vector<MissingFile> unknown;        // what cannot be worked out
    bool passes() const { return lacking.empty() && masked.empty() && nowhere.empty(); }
};
// `list` against the complete list of `project`. Raises as BuildProjectList does.
BuildCheck CheckList(const std::vector<std::string>& list, const std::string& project, const ExclusionMasks& masks);
// SOURCE's list (as LoadList builds it, `missing` hearing of what that
// list misses) against the complete list of its project, which is built once.
BuildCheck CheckSource(const std::string& source, const ListOptions& options, const MissingReport& missing);
// The lines that show a check, one a file, by group, and the line that sums it up.
std::vector<std::string> CheckLines(const BuildCheck& check);
std::string CheckSummary(const BuildCheck& check);
