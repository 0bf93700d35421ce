// pelbury show SET: a backup set as the window would show it.
#include "cli/Commands.h"

#include "cli/Sources.h"
#include "cli/Terminal.h"
#include "core/project/SourceRecognition.h"
#include "platform/dos/dos.h"
#include "resources/strings.h"

#include <iostream>

namespace cli {

int showCommand(const std::vector<std::string>& args, const CommandContext& context)
{
    const char* const takesOne = "show takes one backup set file (.dbb)";
    std::optional<std::string> typed;
    OutputOptions output;
    OptionTable table("show", {"show SET [OPTION]...",
                               "Print a backup set file (.dbb): set name, project, date and entries.",
                               "show ledger.dbb"});
    table.source(typed, takesOne);
    output.declare(table);
    table.parse(args);
    if (!typed) throw UsageError(takesOne);
    if (output.json) context.document->open("show", *typed);

    const std::string path = dos::fromArgument(*typed);
    RequireMappedDrive(path);
    BackupSetData set;
    try {
        set = ReadRecognisedBackupSet(path);
    } catch (const EUnrecognisedFile& e) {
        throw CommandFailed(UnreadableSource(e, *typed, path));
    } catch (const EStreamError&) {
        throw CommandFailed(LoadStr(1012) + " " + *typed);
    }
    SortedStringList entries;
    for (const auto& e : set.entries) entries.add(e);
    if (output.json) {
        context.document->add("setName", json::String(set.setName));
        context.document->add("project", PathJson(set.projectFile).str());
        context.document->add("date", json::String(set.date));
        context.document->add("entries", EntriesJson(entries.items()).str());
        return Done;
    }
    say(std::cout, "Set Name: " + set.setName);
    say(std::cout, "Project Name: " + output.shown(set.projectFile));
    say(std::cout, "Modified Date/Time: " + set.date);
    say(std::cout, "File List:");
    for (std::size_t i = 0; i < entries.size(); ++i) say(std::cout, output.shown(entries.at(i)));
    return Done;
}

} // namespace cli
