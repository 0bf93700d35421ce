// pelbury backup SOURCE --to DIR: the backup job of the destination dialog,
// its questions asked on a terminal or answered by --yes.
#include "cli/Commands.h"

#include "cli/Sources.h"
#include "cli/Terminal.h"
#include "core/backup/BackupJob.h"
#include "core/backup/StopSignals.h"
#include "core/backup/dexec.h"
#include "core/settings/SettingsStore.h"
#include "platform/dos/dos.h"

#include <iostream>
#include <unistd.h>
#include <utility>

namespace cli {
namespace {

struct BackupArguments {
    std::optional<std::string> source, to;
    bool overwrite = false, zip = false, yes = false, quiet = false, mkdir = false;
    ListToggles toggles;
    std::optional<bool> keepFolders, keepDates, dated, update;
    std::optional<std::string> keep;
};

BackupArguments backupArguments(const std::vector<std::string>& args)
{
    BackupArguments a;
    OptionTable table("backup");
    table.source(a.source, "backup takes one project or backup set")
        .value("--to", a.to, "--to needs a directory")
        .flag("--overwrite", a.overwrite)
        .flag("--zip", a.zip)
        .flag("--yes", a.yes)
        .flag("--quiet", a.quiet)
        .flag("--mkdir", a.mkdir)
        .toggle("keep-folders", a.keepFolders)
        .toggle("keep-dates", a.keepDates)
        .toggle("dated", a.dated)
        .value("--keep", a.keep, "--keep needs a number of dated backups")
        .toggle("update", a.update);
    a.toggles.declare(table);
    table.parse(args);
    if (!a.source) throw UsageError("backup needs a project file (.DPR) or a backup set (.dbb)");
    if (!a.to) throw UsageError("backup needs --to DIR");
    if (a.update.value_or(false) && a.zip) throw UsageError("--update copies files: it cannot go with --zip");
    if (a.update.value_or(false) && a.dated.value_or(false))
        throw UsageError("--update brings one backup up to date: it cannot go with --dated");
    if (a.keep && (a.keep->empty() || a.keep->find_first_not_of("0123456789") != std::string::npos || a.keep->size() > 6))
        throw UsageError("--keep needs a number of dated backups, not '" + *a.keep + "'");
    return a;
}

// How the run goes, the flags winning over the settings.
backup::RunStyle runStyle(const BackupArguments& a)
{
    backup::StyleChoice given{a.dated, a.update, {}};
    if (a.keep) given.keep = std::size_t(std::stoul(*a.keep));
    const backup::RunStyle r =
        backup::StyleOf(a.zip ? backup::RunKind::Zip : backup::RunKind::Copy, given,
                        {ProgramSettings.DatedBackups, ProgramSettings.UpdateOnly, ProgramSettings.KeepBackups});
    if (a.keep && !r.dated) throw UsageError("--keep prunes dated backups: it needs --dated");
    return r;
}

// A question of the backup command: OK with --yes; otherwise asked when
// standard input is a terminal, and Cancel when it is not.
bool confirmed(std::string text, bool yes)
{
    std::erase(text, '\r');
    say(std::cerr, text);
    if (yes) return true;
    if (!::isatty(STDIN_FILENO)) return false;
    std::cerr << "OK or Cancel? [o/c] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    const std::string a = dos::lower(answer);
    return a == "o" || a == "ok" || a == "y" || a == "yes";
}

// A failure of a backup, in the words of the destination dialog and then
// the detail.
void sayFailure(const backup::RunFailure& failure)
{
    say(std::cerr, "pelbury: " + failure.message);
    if (!failure.detail.empty()) say(std::cerr, "pelbury: " + failure.detail);
}

// How far a copy run is, for the progress line.
struct CopyProgress {
    int meter = 0;
    std::string current;
    std::size_t files = 0, totalFiles = 0;
    std::int64_t bytes = 0, totalBytes = 0;
};

// The job's questions and news as lines on the terminal: the questions
// answered by `yes` or asked, what happens on standard error, how far it
// is on the progress line.
backup::JobHooks terminalHooks(bool yes, bool& roomDeclined, ProgressLine& line, CopyProgress& progress)
{
    backup::JobHooks hooks;
    hooks.shortOfSpace = [yes, &roomDeclined](const backup::Room& room) {
        roomDeclined = !confirmed(backup::ShortOfSpaceWarning(room), yes);
        return !roomDeclined;
    };
    // Files of one name in a flat destination (or of one name but for case,
    // where the destination folds case): only the last of each stays.
    hooks.clashes = [](const std::vector<backup::NameClash>& clashes) {
        for (const backup::NameClash& c : clashes)
            say(std::cerr,
                "pelbury: same name " + c.name + ": " + c.entries.back() + " is kept, not " + backup::Dropped(c));
        return true;
    };
    hooks.copying = [&progress](const backup::Room& room) { progress.totalBytes = room.needed; };
    if (line.active()) {
        const auto draw = [&line, &progress] {
            line.show(Counts(progress.files, progress.totalFiles, progress.bytes, progress.totalBytes) + ", "
                      + std::to_string(progress.meter) + "% " + progress.current);
        };
        hooks.copy.showing = [&progress, draw](int meter, const std::string&, const std::string& destination) {
            progress.meter = meter;
            progress.current = destination;
            draw();
        };
        hooks.copy.copied = [&progress, draw](const std::string&, std::int64_t bytes) {
            ++progress.files;
            progress.bytes += bytes;
            draw();
        };
        hooks.pack.progress = [&line, phase = -1](const backup::PackProgress& p) mutable {
            const bool staging = p.phase == backup::PackProgress::Staging;
            const int percent = p.totalBytes > 0 ? int(p.bytes * 100 / p.totalBytes) : 100;
            line.show(std::string(staging ? "staging " : "archiving ") + Counts(p.files, p.totalFiles, p.bytes, p.totalBytes)
                          + (staging ? "" : ", " + std::to_string(percent) + "%"),
                      std::exchange(phase, int(p.phase)) != int(p.phase));
        };
    }
    hooks.copy.changed = [](const std::string& source) {
        say(std::cerr, "pelbury: " + source + " changed while it was copied");
    };
    const auto notice = [](const std::string& text) { say(std::cerr, "pelbury: " + text); };
    hooks.copy.notice = notice;
    hooks.pack.notice = notice;
    hooks.pack.confirm = [yes](const std::string& text) { return confirmed(text, yes); };
    hooks.pack.failed = [](const backup::PackFailure& f) {
        sayFailure({backup::RunFailure::Packing, f.message, f.detail, f.code, nullptr});
    };
    hooks.pack.waitingForArchive = [told = false](const std::string& text) mutable {
        if (!std::exchange(told, true)) say(std::cerr, "pelbury: " + text + "...");
        return true;
    };
    return hooks;
}

// A list that lacks units the project names backs up incompletely, and so
// does one whose names clash: said last.
void sayIncomplete(std::size_t missing, std::size_t clashes, const backup::Layout& layout)
{
    if (missing > 0)
        say(std::cerr, "pelbury: " + std::to_string(missing) + (missing == 1 ? " file" : " files") + " of the project "
                           + (missing == 1 ? "is" : "are") + " missing: the backup is incomplete");
    if (clashes > 0)
        say(std::cerr, "pelbury: " + std::to_string(clashes) + (clashes == 1 ? " name is" : " names are")
                           + " held by more than one file: the backup is incomplete ("
                           + (layout.keepFolders ? "the destination does not tell letter case apart"
                                                 : "--keep-folders keeps them all")
                           + ")");
}

// Where a dated run went, what pruning removed, and what an update did.
void sayGenerations(const backup::BackupOutcome& outcome, const backup::RunStyle& style)
{
    if (outcome.ending != backup::BackupOutcome::Done) return;
    if (!outcome.dated.empty()) say(std::cerr, "pelbury: backed up into " + outcome.dated);
    for (const std::string& removed : outcome.pruning.removed) say(std::cerr, "pelbury: removed the older backup " + removed);
    for (const std::string& kept : outcome.pruning.kept) say(std::cerr, "pelbury: " + kept);
    if (style.update)
        say(std::cerr, "pelbury: " + std::to_string(outcome.copied) + (outcome.copied == 1 ? " file" : " files")
                           + " copied, " + std::to_string(outcome.upToDate) + " up to date");
}

int exitStatus(const backup::BackupOutcome& outcome, std::size_t missing)
{
    if (outcome.stopped) return backup::StopStatus();
    switch (outcome.ending) {
    case backup::BackupOutcome::Failed: return Failed;
    case backup::BackupOutcome::Declined:
    case backup::BackupOutcome::Cancelled: return Skipped;
    case backup::BackupOutcome::Done: break;
    }
    return outcome.complete() && missing == 0 ? Done : Skipped;
}

} // namespace

int backupCommand(const std::vector<std::string>& args, const CommandContext&)
{
    const BackupArguments a = backupArguments(args);
    const ListOptions options = a.toggles.options();
    const backup::RunStyle style = runStyle(a);
    // The up-to-date test is by size and time: an update keeps dates.
    const backup::Layout layout{a.keepFolders.value_or(ProgramSettings.KeepFolders),
                                style.update || a.keepDates.value_or(ProgramSettings.KeepDates)};
    const std::string sourcePath = dos::fromArgument(*a.source);
    const std::string dir = dos::expand(dos::fromArgument(*a.to));
    RequireMappedDrive(sourcePath);
    RequireMappedDrive(dir);

    // A signal ends the run as Cancel does, and the process with 128 + its number.
    const backup::StopOnSignals stopOnSignals;

    // The source is read before --mkdir makes anything: a wrong one leaves no directory behind.
    MissingFiles missing;
    const LoadedList loaded = ReadSource(
        *a.source, sourcePath, [&] { return LoadList(sourcePath, options, [&](const MissingFile& m) { missing(m); }); });
    const std::vector<std::string> entries = loaded.entries.items();

    ProgressLine line(a.quiet);
    CopyProgress progress;
    progress.totalFiles = entries.size();
    bool roomDeclined = false;
    TExec archiver;
    archiver.setWait(true);
    archiver.setTimeout(0);
    backup::BackupJob job({entries, loaded.projectFile, dir, a.zip ? backup::RunKind::Zip : backup::RunKind::Copy,
                           a.overwrite, layout, ProgramSettings.ZipCompression.str(), ProgramSettings.ZipMinimized,
                           style.dated, style.keep, style.update},
                          terminalHooks(a.yes, roomDeclined, line, progress), archiver);

    // A destination refused is refused before any directory is made for it.
    if (const auto refused = job.refusal()) {
        sayFailure(*refused);
        return Failed;
    }
    if (a.mkdir) {
        if (const int rc = dos::makeDirectories(dir); rc != dos::Ok)
            throw CommandFailed("cannot create directory " + dir + ": " + dos::errorMessage(rc));
    }
    if (!dos::directoryExists(dir)) throw CommandFailed("no such directory " + dir);

    // Free space is measured where the files go, as the dialog's directory list does.
    dos::changeDirectory(dir);
    const backup::BackupOutcome outcome = job.run();
    if (roomDeclined) return Skipped;
    line.clear();
    for (const auto& d : outcome.leftAlone) say(std::cerr, "pelbury: already there, left alone: " + d);
    sayGenerations(outcome, style);
    // The packing's own failures were said as they came.
    if (outcome.failure && outcome.failure->kind != backup::RunFailure::Packing) sayFailure(*outcome.failure);
    if (!loaded.fromSet) hintComplete(entries, loaded.projectFile, options);
    sayIncomplete(missing.count, outcome.clashes.size(), layout);
    return exitStatus(outcome, missing.count);
}

} // namespace cli
