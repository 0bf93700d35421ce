#include "app/ListLoader.h"

#include "app/BackupSet.h"
#include "app/CompleteList.h"
#include "app/SourceRecognition.h"
#include "components/Helpers.h"
#include "platform/dos/dos.h"
#include "settings/SettingsStore.h"

#include <set>

ListOptions StoredListOptions()
{
    ListOptions options;
    // This call comes first: it hands over the include mark through the callback, and
    // ProgramSettings is read only afterwards.
    LoadProgramSettings([&](bool checked) { options.includeProject = checked; });
    options.masks = ProgramSettings.Masks;
    options.complete = ProgramSettings.Complete;
    return options;
}

void BuildProjectList(const std::string& project, const std::string& projectEntry, const ListOptions& options,
                      const ListTarget& target, const BuildMoments& moments)
{
    if (options.complete) ScanComplete(project, options.includeProject, projectEntry, target.scan, moments.scan);
    else ScanProject(project, options.includeProject, projectEntry, target.scan, moments.scan);
    // The moment is optional, and calling an empty std::function would throw.
    if (moments.excluding) moments.excluding();
    target.removeExcluded(options.masks);
}

LoadedList LoadList(const std::string& source, const ListOptions& options,
                    const std::function<void(const std::string& name)>& missingUnit)
{
    LoadedList loaded;
    if (dos::equalsNoCase(dos::extensionPart(source), ".dbb")) {
        const BackupSetData set = ReadRecognisedBackupSet(source);
        loaded.fromSet = true;
        loaded.setName = set.setName;
        loaded.projectFile = set.projectFile;
        loaded.date = set.date;
        for (const auto& e : set.entries) loaded.entries.add(e);
        return loaded;
    }
    RequireProject(source);
    loaded.projectFile = source;
    SortedStringList& list = loaded.entries;
    const ListTarget target{
        {[&](const std::string& entry) { list.add(entry); }, missingUnit},
        [&](const ExclusionMasks& masks) { RemoveExcluded(list, masks); },
    };
    BuildProjectList(source, source, options, target);
    return loaded;
}

std::vector<std::string> ListLacks(const std::string& source, const ListOptions& options,
                                   const std::function<void(const std::string& name)>& missingUnit)
{
    const LoadedList loaded = LoadList(source, options, missingUnit);
    // A project read as its complete list lacks nothing of it.
    if (!loaded.fromSet && options.complete) return {};
    return CompleteListLacks(loaded.entries.items(), loaded.projectFile, options);
}

std::vector<std::string> CompleteListLacks(const std::vector<std::string>& list, const std::string& project,
                                           const ListOptions& options)
{
    // The masks stay in force, so a file they exclude is not reported as lacking.
    ListOptions completeOptions = options;
    completeOptions.complete = true;
    // A project's own warnings are heard where its list was built.
    const LoadedList complete = LoadList(project, completeOptions, [](const std::string&) {});
    std::set<std::string> listed;
    // Names are compared in upper case: "Unit1.pas" matches "UNIT1.PAS", while the result keeps
    // the complete list's spelling.
    for (const std::string& entry : list) listed.insert(dos::upper(entry));
    std::vector<std::string> lacking;
    for (const std::string& entry : complete.entries.items())
        if (!listed.contains(dos::upper(entry))) lacking.push_back(entry);
    return lacking;
}

std::string LacksSummary(std::size_t lacking)
{
    if (lacking == 0) return "The list holds every file the compiler reads.";
    // 1 gives "1 file the compiler reads is not in the list."; 3 gives "3 files the compiler reads
    // are not in the list."
    return std::to_string(lacking) + (lacking == 1 ? " file the compiler reads is" : " files the compiler reads are")
           + " not in the list.";
}

ListTotals TotalsOf(const SortedStringList& list)
{
    const std::int64_t bytes = TotalSizeByName(list.items());
    // The file count gets no thousands separators: 1234 stays "1234".
    return {std::to_string(list.size()) + " Files in Project", FormatNumber(bytes) + " Bytes in Project"};
}
