// The command line: subcommands that reuse the program's units without the
// window. Exit codes: 0 done, 1 failed, 2 bad usage, 3 cancelled or skipped,
// 128 + N for a backup stopped by signal N.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ReportData;

namespace cli {

enum ExitCode { Done = 0, Failed = 1, BadUsage = 2, Skipped = 3 };

// Options that change how the window starts.
struct WindowOptions {
    bool classicLook = false;
    // A backup set or project file to open in the window, as given.
    std::string file;
};

// Draws a report into a PDF file; raises what the printer raises.
using ReportWriter = void (*)(const ReportData& data, const std::string& file);

// Runs a subcommand when the arguments name one and returns its exit code;
// returns nothing when the window should open (with `window` filled in; a
// start without a display is refused with exit code 1 instead),
// and for `report` when no `writeReport` is given: drawing needs the window
// system, which the command-line program does not load.
std::optional<int> run(const std::vector<std::string>& args, WindowOptions& window,
                       ReportWriter writeReport = nullptr);

// Names each entry of PELBURY_DRIVES that the drive table left out, on
// standard error. run() does it for the commands it runs; the window program,
// when its window opens.
void warnIgnoredDrives();

} // namespace cli
