#include "app/CommandLine.h"

#include "resources/strings.h"

#include <iostream>

namespace cli {

std::string usage()
{
    return "Usage: pelbury [OPTION]\n"
           "Backs up the source files of a Delphi project.\n"
           "\n"
           "With no arguments, opens the main window.\n"
           "\n"
           "Options:\n"
           "  --help       show this help and exit\n"
           "  --version    show the version and exit\n"
           "\n"
           "Paths may be host paths or DOS paths (C:\\PROJ\\PROJECT1.DPR); drives map to host\n"
           "directories through PELBURY_DRIVES, for example C=/home/me;D=/mnt/usb.\n"
           "Exit codes: 0 done, 1 failed, 2 bad usage, 3 cancelled or files skipped.\n";
}

std::optional<int> run(const std::vector<std::string>& args, WindowOptions& window)
{
    (void)window;
    if (args.empty()) return std::nullopt;
    const std::string& first = args[0];
    if (first == "--help" || first == "-h") {
        std::cout << usage();
        return Done;
    }
    if (first == "--version") {
        std::cout << LoadStr(998) << " v1.1\n";
        return Done;
    }
    std::cerr << "pelbury: unknown command or option '" << first << "'\n"
              << "Try 'pelbury --help'.\n";
    return BadUsage;
}

} // namespace cli
