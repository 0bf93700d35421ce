// pelbury check SOURCE: would a build from SOURCE's list find everything?
#include "cli/Commands.h"

#include "cli/Sources.h"
#include "cli/Terminal.h"
#include "platform/dos/dos.h"

#include <iostream>

namespace cli {

int checkCommand(const std::vector<std::string>& args, const CommandContext&)
{
    std::optional<std::string> source;
    ListToggles toggles;
    OptionTable table("check",
                      {"check SOURCE [OPTION]...",
                       "Would a build from SOURCE's list find everything? Prints each file of the\n"
                       "complete list of SOURCE's project that the list lacks (those the masks leave\n"
                       "out as such) and each file the build reads that is found nowhere, with the\n"
                       "file and line that names it (exit 3 when there is one).",
                       "check ledger.dbb"});
    table.source(source, "check takes one project or backup set");
    toggles.declare(table);
    table.parse(args);
    if (!source) throw UsageError("check needs a project file (.DPR) or a backup set (.dbb)");

    const std::string path = dos::fromArgument(*source);
    RequireMappedDrive(path);
    const BuildCheck check = ReadSource(*source, path, [&] { return CheckSource(path, toggles.options(), warnMissing); });
    for (const std::string& line : CheckLines(check)) say(std::cout, line);
    say(std::cout, CheckSummary(check));
    return check.passes() ? Done : Skipped;
}

} // namespace cli
