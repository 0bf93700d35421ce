// The commands of the command line, one file each. A command reads the
// arguments after its name through its option table and returns its exit
// code; it raises UsageError (cli/Options.h) for bad usage and
// CommandFailed (cli/Sources.h) for a failure said in one line.
#pragma once

#include "cli/CommandLine.h"
#include "cli/Output.h"

#include <string>
#include <vector>

namespace cli {

// What a command gets besides its arguments.
struct CommandContext {
    ReportWriter writeReport = nullptr;   // draws the report's PDF (report)
    Document* document = nullptr;         // printed at the end once a command opens it (--json)
};

int listCommand(const std::vector<std::string>& args, const CommandContext& context);
int showCommand(const std::vector<std::string>& args, const CommandContext& context);
int backupCommand(const std::vector<std::string>& args, const CommandContext& context);
int reportCommand(const std::vector<std::string>& args, const CommandContext& context);
int checkCommand(const std::vector<std::string>& args, const CommandContext& context);
int verifyCommand(const std::vector<std::string>& args, const CommandContext& context);
int restoreCommand(const std::vector<std::string>& args, const CommandContext& context);
int backupsCommand(const std::vector<std::string>& args, const CommandContext& context);

struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>& args, const CommandContext& context);
};
// Every command, in the order the help lists them.
inline constexpr Command kCommands[] = {
    {"list", listCommand},     {"show", showCommand},   {"backup", backupCommand},
    {"report", reportCommand}, {"check", checkCommand}, {"verify", verifyCommand},
    {"restore", restoreCommand}, {"backups", backupsCommand},
};

} // namespace cli
