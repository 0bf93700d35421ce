// pelbury backups SOURCE --in DIR: the dated backups of SOURCE's project in
// DIR, newest first, and with --verify whether each holds the list as it is.
#include "cli/Commands.h"

#include "cli/Sources.h"
#include "cli/Terminal.h"
#include "core/backup/Generations.h"
#include "core/backup/Restore.h"
#include "core/backup/Verify.h"
#include "platform/dos/dos.h"

#include <iostream>
#include <utility>

namespace cli {
namespace {

// YYYYMMDD-HHMMSS as YYYY-MM-DD HH:MM:SS.
std::string shownDate(const std::string& stamp)
{
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(9, 2) + ":"
           + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

std::string verified(const std::vector<std::string>& entries, const backup::DatedBackup& b)
{
    try {
        const bool folders = b.archive ? backup::BackupKeepsFolders(entries, b.path) : b.keepFolders;
        const auto differences = backup::VerifyBackup(entries, b.path, {folders, false});
        return differences.empty() ? "verifies" : std::to_string(differences.size()) + " differ";
    } catch (const std::runtime_error&) {
        return "unreadable";
    }
}

} // namespace

int backupsCommand(const std::vector<std::string>& args, const CommandContext&)
{
    std::optional<std::string> source, in;
    bool verify = false;
    ListToggles toggles;
    OptionTable table("backups", {"backups SOURCE --in DIR [OPTION]...",
                                  "List the dated backups (backup --dated) of SOURCE's project in DIR, newest\n"
                                  "first: date, files and bytes.",
                                  "backups ledger.dpr --in /mnt/usb/ledger --verify"});
    table.source(source, "backups takes one project or backup set")
        .value("--in", "DIR", in, "--in needs a directory", "the directory that holds the dated backups")
        .flag("--verify", verify, "whether each holds the list as it is now");
    toggles.declare(table);
    table.parse(args);
    if (!source) throw UsageError("backups needs a project file (.DPR) or a backup set (.dbb)");
    if (!in) throw UsageError("backups needs --in DIR");

    const std::string sourcePath = dos::fromArgument(*source);
    const std::string dir = dos::expand(dos::fromArgument(*in));
    RequireMappedDrive(sourcePath);
    RequireMappedDrive(dir);
    if (!dos::directoryExists(dir)) throw CommandFailed("no such directory " + *in);
    // The list is built only to verify against; the project names the backups.
    std::vector<std::string> entries;
    std::string project;
    if (verify) {
        LoadedList loaded = LoadSource(*source, sourcePath, toggles.options(), warnMissing);
        entries = loaded.entries.items();
        project = std::move(loaded.projectFile);
    } else {
        project = ReadSource(*source, sourcePath, [&] { return ProjectOfSource(sourcePath); });
    }
    const std::vector<backup::DatedBackup> dated = backup::DatedBackups(dir, project);
    if (dated.empty()) say(std::cerr, "pelbury: no dated backups of " + project + " in " + dir);
    for (const backup::DatedBackup& b : dated)
        say(std::cout, shownDate(b.stamp) + "  " + std::to_string(b.files) + (b.files == 1 ? " file  " : " files  ")
                           + FormatNumber(b.bytes) + " bytes  " + (verify ? verified(entries, b) + "  " : "") + b.path);
    return Done;
}

} // namespace cli
