#include "cli/CommandLine.h"

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/Sources.h"
#include "cli/Terminal.h"
#include "cli/Usage.h"
#include "platform/dos/dos.h"
#include "platform/pump/display.h"
#include "resources/strings.h"
#include "resources/version.h"

#include <algorithm>
#include <iostream>

namespace cli {
namespace {

const Command* commandNamed(const std::string& name)
{
    const auto* found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [&](const Command& c) { return name == c.name; });
    return found == std::end(kCommands) ? nullptr : found;
}

// A file for the window to open rather than a command: a backup set or a
// project by its extension, or any file that is there.
bool windowFile(const std::string& arg)
{
    if (isOption(arg) || commandNamed(arg)) return false;
    const std::string ext = dos::extensionPart(arg);
    return dos::equalsNoCase(ext, ".dbb") || dos::equalsNoCase(ext, ".dpr") || dos::equalsNoCase(ext, ".lpr")
           || dos::equalsNoCase(ext, ".lpi")
           || dos::fileExists(dos::fromArgument(arg));
}

// A command's run: bad usage and failures said the one way.
int runCommand(const Command& command, const std::vector<std::string>& args, ReportWriter writeReport)
{
    Document document;
    int status = Failed;
    try {
        status = command.run({args.begin() + 1, args.end()}, {writeReport, &document});
    } catch (const HelpRequested& help) {
        std::cout << help.text();
        return Done;
    } catch (const UsageError& e) {
        return badUsage(e.what());
    } catch (const CommandFailed& e) {
        sayFailed(e.what());
    }
    document.print(status);
    return status;
}

// The window needs a display; without one Qt would abort with a core dump.
std::optional<int> windowStart()
{
    if (ui::displayAvailable()) return std::nullopt;
    say(std::cerr, "pelbury: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
                   "the commands work without one: pelbury --help");
    return Failed;
}

} // namespace

void warnIgnoredDrives()
{
    for (const std::string& entry : dos::ignoredDriveEntries())
        say(std::cerr, "pelbury: PELBURY_DRIVES: '" + entry + "' is not LETTER=DIRECTORY and is left out");
}

std::optional<int> run(const std::vector<std::string>& args, WindowOptions& window, ReportWriter writeReport)
{
    if (args.empty()) return windowStart();
    const std::string& first = args[0];
    if (first == "--classic" || windowFile(first)) {
        const bool classic = first == "--classic";
        if (args.size() > std::size_t(classic ? 2 : 1) || (classic && args.size() == 2 && !windowFile(args[1])))
            return badUsage("the window takes one backup set or project file");
        window.classicLook = classic;
        if (args.size() > std::size_t(classic)) window.file = args.back();
        return windowStart();
    }
    // The window program draws the report, and names the drive table's faults there.
    if (first == "report" && !writeReport) return std::nullopt;
    warnIgnoredDrives();
    if (first == "--help" || first == "-h") {
        std::cout << usage();
        return Done;
    }
    if (first == "--version") {
        std::cout << LoadStr(998) << " v" PELBURY_VERSION "\n";
        return Done;
    }
    if (const Command* command = commandNamed(first)) return runCommand(*command, args, writeReport);
    say(std::cerr, "pelbury: unknown command or option '" + first + "'");
    std::cerr << "Try 'pelbury --help'.\n";
    return BadUsage;
}

} // namespace cli
