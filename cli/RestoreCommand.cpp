// pelbury restore [SOURCE] --from BACKUP [--to DIR]: the files of a list, or
// every file of a backup, written back from a backup directory or archive.
#include "cli/Commands.h"

#include "cli/Sources.h"
#include "cli/Terminal.h"
#include "core/backup/Generations.h"
#include "core/backup/Restore.h"
#include "core/backup/StopSignals.h"
#include "platform/dos/dos.h"

#include <iostream>

namespace cli {
namespace {

struct RestoreArguments {
    std::optional<std::string> source, from, to;
    bool overwrite = false, dryRun = false;
    ListToggles toggles;
};

RestoreArguments restoreArguments(const std::vector<std::string>& args)
{
    RestoreArguments a;
    OptionTable table("restore",
                      {"restore [SOURCE] --from BACKUP [--to DIR] [OPTION]...",
                       "Write each file of SOURCE's list back from a backup directory or ZIP archive,\n"
                       "flat or with folders kept, to its own place or below DIR; without SOURCE,\n"
                       "every file of the backup below DIR. Exit 3 when a file differs or is missing.",
                       "restore ledger.dpr --from /mnt/usb/ledger/LEDGER.ZIP -t /tmp/ledger"});
    table.source(a.source, "restore takes one project or backup set")
        .value("--from", "BACKUP", a.from, "--from needs a backup directory or archive",
               "the backup directory or ZIP archive")
        .value("-t,--to", "DIR", a.to, "--to needs a directory",
               "below DIR, in each file's folder below the folder\nall files share (else each file's own place)")
        .flag("-o,--overwrite", a.overwrite, "replace files that differ from their copy (else\neach is left alone and named)")
        .flag("-n,--dry-run", a.dryRun, "what the run would do, one line each; nothing\nis written");
    a.toggles.declare(table);
    table.parse(args);
    if (!a.from) throw UsageError("restore needs --from BACKUP, a backup directory or archive");
    if (!a.source && !a.to) throw UsageError("restore without a project or backup set needs --to DIR");
    return a;
}

// The list to restore and its project: SOURCE's, or none for every file of the backup.
struct ToRestore {
    std::vector<std::string> entries;
    std::string projectFile;
};
ToRestore listToRestore(const RestoreArguments& a)
{
    if (!a.source) return {};
    const std::string path = dos::fromArgument(*a.source);
    RequireMappedDrive(path);
    const LoadedList loaded = LoadSource(*a.source, path, a.toggles.options(), warnMissing);
    return {loaded.entries.items(), loaded.projectFile};
}

} // namespace

int restoreCommand(const std::vector<std::string>& args, const CommandContext&)
{
    const RestoreArguments a = restoreArguments(args);
    const std::string from = dos::expand(dos::fromArgument(*a.from));
    const std::string to = a.to ? dos::expand(dos::fromArgument(*a.to)) : std::string();
    RequireMappedDrive(from);
    if (a.to) RequireMappedDrive(to);
    const backup::StopOnSignals stopOnSignals;

    const ToRestore list = listToRestore(a);
    const std::string taken = backup::BackupToTake(list.entries, list.projectFile, from);
    if (taken != from) say(std::cerr, "pelbury: restoring from the newest dated backup " + taken);
    std::optional<backup::Restore> restore;
    try {
        restore.emplace(backup::RestoreOrder{list.entries, taken, to, a.overwrite});
    } catch (const std::runtime_error& e) {
        throw CommandFailed(e.what());
    }

    if (a.dryRun) {
        for (const std::string& line : restore->preview()) say(std::cout, line);
        say(std::cout, restore->previewSummary());
        // The exit the run would have.
        for (const backup::RestoreItem& item : restore->items())
            if (item.state == backup::RestoreItem::Lacking || item.state == backup::RestoreItem::Refused
                || (item.state == backup::RestoreItem::Differs && !a.overwrite))
                return Skipped;
        return Done;
    }

    backup::RestoreOutcome outcome;
    try {
        outcome = restore->run({});
    } catch (const EStreamError& e) {
        throw CommandFailed(e.what());
    }
    for (const std::string& t : outcome.leftAlone) say(std::cerr, "pelbury: differs, left alone: " + t);
    for (const std::string& t : outcome.lacking) say(std::cerr, "pelbury: missing from the backup: " + t);
    for (const std::string& t : outcome.damaged) say(std::cerr, "pelbury: not restored, its copy is damaged: " + t);
    for (const std::string& m : outcome.refused)
        say(std::cerr, "pelbury: not restored, no path below the directory can hold its name: " + m);
    say(std::cout, backup::RestoreSummary(outcome, taken));
    if (backup::StopRequested()) return backup::StopStatus();
    return outcome.complete() ? Done : Skipped;
}

} // namespace cli
