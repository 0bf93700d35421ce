// The program a user starts: the command line's subcommands run here, in a
// process that loads no window system; the window and the report, which
// draw, are the window program's (pelbury-window beside this one), started
// in this process's place with the same arguments.
#include "cli/CommandLine.h"
#include "platform/exec/exec.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    exec::collectChildStatuses();
    cli::WindowOptions window;
    if (auto code = cli::run(std::vector<std::string>(argv + 1, argv + argc), window)) return *code;

    // Beside this program, never a program of that name in the current directory.
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::cerr << "pelbury: cannot start pelbury-window: " << std::strerror(errno) << "\n";
        return cli::Failed;
    }
    std::string program(self, std::size_t(n));
    program = program.substr(0, program.rfind('/') + 1) + "pelbury-window";
    ::execv(program.c_str(), argv);
    std::cerr << "pelbury: cannot start " << program << ": " << std::strerror(errno) << "\n";
    return cli::Failed;
}
