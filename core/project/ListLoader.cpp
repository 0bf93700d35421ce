#include "core/project/ListLoader.h"

#include "core/project/BackupSet.h"
#include "core/project/CompleteList.h"
#include "core/project/SearchPaths.h"
#include "core/project/SourceRecognition.h"
#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"
#include "core/settings/SettingsStore.h"

#include <algorithm>
#include <set>

ListOptions StoredListOptions()
{
    ListOptions options;
    LoadProgramSettings([&](bool checked) { options.includeProject = checked; });
    options.masks = ProgramSettings.Masks;
    options.complete = ProgramSettings.Complete;
    return options;
}

void BuildProjectList(const std::string& project, const std::string& projectEntry, const ListOptions& options,
                      const ListTarget& target, const BuildMoments& moments)
{
    if (options.complete) ScanComplete(project, projectEntry, target.scan, moments.scan);
    else ScanProject(project, options.includeProject, projectEntry, target.scan, moments.scan);
    if (moments.excluding) moments.excluding();
    target.removeExcluded(options.masks);
}

std::string ProjectFileOf(const std::string& path)
{
    return dos::equalsNoCase(dos::extensionPart(path), ".lpi") ? ProjectOfLpi(path) : path;
}

namespace {

bool isSet(const std::string& source)
{
    return dos::equalsNoCase(dos::extensionPart(source), ".dbb");
}

// The project any source but a set names, refused unless it looks like one.
std::string requiredProject(const std::string& source)
{
    std::string project = ProjectFileOf(source);
    RequireProject(project);
    return project;
}

} // namespace

LoadedList LoadList(const std::string& source, const ListOptions& options, const MissingReport& missing)
{
    if (!isSet(source)) return LoadProject(source, options, missing);
    LoadedList loaded;
    const BackupSetData set = ReadRecognisedBackupSet(source);
    loaded.fromSet = true;
    loaded.setName = set.setName;
    loaded.projectFile = set.projectFile;
    loaded.date = set.date;
    for (const auto& e : set.entries) loaded.entries.add(e);
    return loaded;
}

LoadedList LoadProject(const std::string& source, const ListOptions& options, const MissingReport& missing)
{
    LoadedList loaded;
    loaded.projectFile = requiredProject(source);
    SortedStringList& list = loaded.entries;
    const ListTarget target{
        {[&](const std::string& entry) { list.add(entry); }, missing},
        [&](const ExclusionMasks& masks) { RemoveExcluded(list, masks); },
    };
    BuildProjectList(loaded.projectFile, loaded.projectFile, options, target);
    return loaded;
}

std::string ProjectOfSource(const std::string& source)
{
    return isSet(source) ? ReadRecognisedBackupSet(source).projectFile : requiredProject(source);
}

// ---- would a build find everything -------------------------------------------------------

namespace {

// The complete list of a project without masks, and what its build misses.
struct CompleteOf {
    SortedStringList entries;
    std::vector<MissingFile> nowhere, unknown;
};

CompleteOf completeOf(const std::string& project)
{
    CompleteOf c;
    const ScanTarget target{[&](const std::string& entry) { c.entries.add(entry); },
                            [&](const MissingFile& m) { (m.kind == MissingFile::Unknown ? c.unknown : c.nowhere).push_back(m); }};
    ScanComplete(project, project, target);
    return c;
}

BuildCheck compare(const std::vector<std::string>& list, CompleteOf complete, const ExclusionMasks& masks)
{
    BuildCheck check;
    std::set<std::string> listed;
    for (const std::string& entry : list) listed.insert(dos::upper(entry));
    for (const std::string& entry : complete.entries.items()) {
        if (listed.contains(dos::upper(entry))) continue;
        if (IsExcluded(entry, masks)) check.masked.push_back({dos::extensionPart(entry), entry});
        else check.lacking.push_back(entry);
    }
    std::stable_sort(check.masked.begin(), check.masked.end(),
                     [](const BuildCheck::Masked& a, const BuildCheck::Masked& b) { return a.mask < b.mask; });
    check.nowhere = std::move(complete.nowhere);
    check.unknown = std::move(complete.unknown);
    return check;
}

std::string files(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + (n == 1 ? one : many);
}

} // namespace

BuildCheck CheckList(const std::vector<std::string>& list, const std::string& project, const ExclusionMasks& masks)
{
    return compare(list, completeOf(project), masks);
}

BuildCheck CheckSource(const std::string& source, const ListOptions& options, const MissingReport& missing)
{
    if (dos::equalsNoCase(dos::extensionPart(source), ".dbb") || !options.complete) {
        const LoadedList loaded = LoadList(source, options, missing);
        return CheckList(loaded.entries.items(), loaded.projectFile, options.masks);
    }
    // The project's own complete list is the complete list less what the masks exclude.
    CompleteOf complete = completeOf(ProjectFileOf(source));
    SortedStringList list = complete.entries;
    RemoveExcluded(list, options.masks);
    return compare(list.items(), std::move(complete), options.masks);
}

std::vector<std::string> CheckLines(const BuildCheck& check)
{
    std::vector<std::string> lines = check.lacking;
    for (const auto& m : check.masked) lines.push_back("left out by the mask " + m.mask + ": " + m.entry);
    for (const auto& m : check.nowhere) lines.push_back("found nowhere: " + MissingWhere(m));
    for (const auto& m : check.unknown) lines.push_back(MissingWhere(m));
    return lines;
}

std::string CheckSummary(const BuildCheck& check)
{
    if (check.passes())
        return check.unknown.empty() ? "The list holds every file the compiler reads."
                                     : "The list holds every file the compiler reads that can be worked out.";
    std::vector<std::string> parts;
    if (const std::size_t lacking = check.lacking.size() + check.masked.size(); lacking > 0) {
        std::string part = files(lacking, " file the compiler reads is", " files the compiler reads are") + " not in the list";
        if (!check.masked.empty()) part += " (" + std::to_string(check.masked.size()) + " left out by the masks)";
        parts.push_back(part);
    }
    if (!check.nowhere.empty())
        parts.push_back(files(check.nowhere.size(), " file it reads is", " files it reads are") + " found nowhere");
    std::string summary;
    for (const auto& p : parts) summary += (summary.empty() ? "" : "; ") + p;
    return summary + ".";
}

ListTotals TotalsOf(const SortedStringList& list)
{
    // The entries where they are, not a copy of a long list.
    std::vector<std::string_view> names;
    names.reserve(list.size());
    list.forEach([&](const std::string& entry) { names.push_back(entry); });
    const std::int64_t bytes = TotalSizeByName(names);
    return {std::to_string(list.size()) + " Files in Project", FormatNumber(bytes) + " Bytes in Project"};
}
