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
// returns nothing when the window should open (with `window` filled in),
// and for `report` when no `writeReport` is given: drawing needs the window
// system, which the command-line program does not load.
std::optional<int> run(const std::vector<std::string>& args, WindowOptions& window,
                       ReportWriter writeReport = nullptr);

// The usage text of --help.
std::string usage();

} // namespace cli
