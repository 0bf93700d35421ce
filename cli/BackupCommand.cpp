// pelbury backup SOURCE --to DIR: the backup job of the destination dialog,
// its questions asked on a terminal or answered by --yes.
#include "cli/Commands.h"

#include "cli/BackupResults.h"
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
    bool overwrite = false, zip = false, yes = false, quiet = false, mkdir = false, dryRun = false;
    ListToggles toggles;
    std::optional<bool> keepFolders, keepDates, dated, update;
    std::optional<std::string> keep;
    OutputOptions output;
};

BackupArguments backupArguments(const std::vector<std::string>& args)
{
    BackupArguments a;
    OptionTable table("backup",
                      {"backup SOURCE --to DIR [OPTION]...",
                       "Copy every file of SOURCE's list into DIR, as Start Backup does, or pack them\n"
                       "into one archive DIR/PROJECT.ZIP. SOURCE is a project (the list as list builds\n"
                       "it) or a backup set (.dbb). Exit 3 when a file is left out or missing.",
                       "backup ledger.dpr -t /mnt/usb/ledger --mkdir -ck"});
    table.source(a.source, "backup takes one project or backup set")
        .value("-t,--to", "DIR", a.to, "--to needs a directory", "the destination directory")
        .flag("-o,--overwrite", a.overwrite, "replace files already in DIR (else each is left\nalone and named)")
        .flag("-z,--zip", a.zip, "pack the list into DIR/PROJECT.ZIP")
        .flag("-y,--yes", a.yes,
              "answer OK to the free-space warning and the ZIP\n"
              "confirmation; without it they are asked on a\n"
              "terminal, and are Cancel otherwise")
        .flag("-q,--quiet", a.quiet, "say nothing but errors")
        .flag("--mkdir", a.mkdir, "make DIR (and missing parents) first")
        .flag("-n,--dry-run", a.dryRun,
              "every check of a run, then what it would copy or\n"
              "pack, one line each, and how it would end; nothing\n"
              "is written, no directory made, no archiver started")
        .toggle("keep-folders", 'k', a.keepFolders,
                "each file in its folder below the folder all\nfiles share, in its own letter case")
        .toggle("keep-dates", 'd', a.keepDates, "copies and members keep their sources' times")
        .toggle("dated", 0, a.dated,
                "back up into a name of its own, PROJECT-YYYYMMDD-\n"
                "HHMMSS (a folder, or that name with .ZIP)")
        .value("--keep", "N", a.keep, "--keep needs a number of dated backups",
               "keep the N newest dated backups, removing older\nones this program made (with --dated)")
        .toggle("update", 0, a.update,
                "copy only files whose size or time differs from\ntheir copy's; keeps dates");
    a.output.declare(table);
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

// How the backup command speaks: whether --yes answers its questions,
// whether it keeps to errors, and how it prints paths.
struct Voice {
    bool yes = false, quiet = false;
    OutputOptions output;
    // Said unless quiet: what does not explain a failure or an exit status 3.
    void aside(const std::string& text) const
    {
        if (quiet) record(text);
        else warn(text);
    }
};

// A question of the backup command: OK with --yes (said unless quiet);
// otherwise asked when standard input is a terminal, and Cancel when it is
// not, saying why.
bool confirmed(std::string text, const Voice& voice)
{
    std::erase(text, '\r');
    if (voice.yes) {
        voice.aside(text);
        return true;
    }
    warn(text);
    if (!::isatty(STDIN_FILENO)) {
        warn("pelbury: answered Cancel: no terminal to ask (--yes answers OK)");
        return false;
    }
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
    sayFailed(failure.message);
    if (!failure.detail.empty()) warn("pelbury: " + failure.detail);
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
backup::JobHooks terminalHooks(const Voice& voice, bool& roomDeclined, ProgressLine& line, CopyProgress& progress)
{
    backup::JobHooks hooks;
    hooks.shortOfSpace = [voice, &roomDeclined](const backup::Room& room) {
        roomDeclined = !confirmed(backup::ShortOfSpaceWarning(room), voice);
        return !roomDeclined;
    };
    // Files of one name in a flat destination (or of one name but for case,
    // where the destination folds case): only the last of each stays.
    hooks.clashes = [output = voice.output](const std::vector<backup::NameClash>& clashes) {
        for (backup::NameClash c : clashes) {
            for (std::string& entry : c.entries) entry = output.shown(entry);
            warn("pelbury: same name " + c.name + ": " + c.entries.back() + " is kept, not " + backup::Dropped(c));
        }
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
    const auto notice = [voice](const std::string& text) { voice.aside("pelbury: " + text); };
    hooks.copy.notice = notice;
    hooks.pack.notice = notice;
    hooks.pack.confirm = [voice](const std::string& text) { return confirmed(text, voice); };
    hooks.pack.failed = [](const backup::PackFailure& f) {
        sayFailure({backup::RunFailure::Packing, f.message, f.detail, f.code, nullptr});
    };
    hooks.pack.waitingForArchive = [voice, told = false](const std::string& text) mutable {
        if (!std::exchange(told, true)) voice.aside("pelbury: " + text + "...");
        return true;
    };
    return hooks;
}

// A list that lacks units the project names backs up incompletely, and so
// does one whose names clash: said last.
void sayIncomplete(std::size_t missing, std::size_t clashes, const backup::Layout& layout)
{
    if (missing > 0)
        warn("pelbury: " + std::to_string(missing) + (missing == 1 ? " file" : " files") + " of the project "
                           + (missing == 1 ? "is" : "are") + " missing: the backup is incomplete");
    if (clashes > 0)
        warn("pelbury: " + std::to_string(clashes) + (clashes == 1 ? " name is" : " names are")
                           + " held by more than one file: the backup is incomplete ("
                           + (layout.keepFolders ? "the destination does not tell letter case apart"
                                                 : "--keep-folders keeps them all")
                           + ")");
}

// Where a dated run went, what pruning removed, and what an update did.
void sayGenerations(const backup::BackupOutcome& outcome, const backup::RunStyle& style, const Voice& voice)
{
    if (outcome.ending != backup::BackupOutcome::Done) return;
    if (!outcome.dated.empty()) voice.aside("pelbury: backed up into " + voice.output.shown(outcome.dated));
    for (const std::string& removed : outcome.pruning.removed)
        voice.aside("pelbury: removed the older backup " + voice.output.shown(removed));
    for (const std::string& kept : outcome.pruning.kept) warn("pelbury: " + kept);
    if (style.update)
        voice.aside("pelbury: " + std::to_string(outcome.copied) + (outcome.copied == 1 ? " file" : " files")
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

int backupCommand(const std::vector<std::string>& args, const CommandContext& context)
{
    const BackupArguments a = backupArguments(args);
    if (a.output.json) context.document->open("backup", *a.source);
    const ListOptions options = a.toggles.options();
    const backup::RunStyle style = runStyle(a);
    const backup::Layout layout{a.keepFolders.value_or(ProgramSettings.KeepFolders),
                                a.keepDates.value_or(ProgramSettings.KeepDates)};
    const std::string sourcePath = dos::fromArgument(*a.source);
    const std::string dir = dos::expand(dos::fromArgument(*a.to));
    RequireMappedDrive(sourcePath);
    RequireMappedDrive(dir);

    // A signal ends the run as Cancel does, and the process with 128 + its number.
    const backup::StopOnSignals stopOnSignals;

    // The source is read before --mkdir makes anything: a wrong one leaves no directory behind.
    MissingFiles missing;
    LoadedList loaded = LoadSource(*a.source, sourcePath, options, [&](const MissingFile& m) { missing(m); });
    std::vector<std::string> listed = loaded.entries.items();
    loaded.entries.clear();   // a long list is held once, by the job

    ProgressLine line(a.quiet);
    CopyProgress progress;
    progress.totalFiles = listed.size();
    bool roomDeclined = false;
    TExec archiver;
    archiver.setWait(true);
    archiver.setTimeout(0);
    const Voice voice{a.yes, a.quiet, a.output};
    backup::BackupJob job({std::move(listed), loaded.projectFile, dir, a.zip ? backup::RunKind::Zip : backup::RunKind::Copy,
                           a.overwrite, layout, ProgramSettings.ZipCompression.str(), ProgramSettings.ZipMinimized,
                           a.dryRun, style.dated, style.keep, style.update},
                          terminalHooks(voice, roomDeclined, line, progress), archiver);
    const std::vector<std::string>& entries = job.entries();

    // A destination refused is refused before any directory is made for it.
    if (const auto refused = job.refusal()) {
        sayFailure(*refused);
        return Failed;
    }
    const bool existed = dos::directoryExists(dir);
    if (a.mkdir && !existed && a.dryRun) {
        if (a.output.json) context.document->add("makes", PathJson(dir).str());
        else say(std::cout, "make:      " + a.output.shown(dir));
    }
    else if (a.mkdir) {
        if (const int rc = dos::makeDirectories(dir); rc != dos::Ok)
            throw CommandFailed("cannot create directory " + *a.to + ": " + dos::errorMessage(rc));
    }
    if (!a.mkdir && !existed) throw CommandFailed("no such directory " + *a.to);

    // Free space is measured where the files go, as the dialog's directory list does.
    if (existed || !a.dryRun) dos::changeDirectory(dir);
    const backup::BackupOutcome outcome = job.run();
    line.clear();
    if (a.output.json) AddBackupToDocument(*context.document, {dir, entries, a.zip, a.dryRun}, outcome);
    if (a.dryRun) {
        if (!a.output.json)
            for (const backup::Planned& p : outcome.planned) say(std::cout, PlannedLine(p, a.output));
    } else {
        if (roomDeclined) return Skipped;
        for (const auto& d : outcome.leftAlone) warn("pelbury: already there, left alone: " + a.output.shown(d));
        if (!outcome.changed.empty()) {
            warn("pelbury: " + std::string(backup::kChangedWarning));
            for (const std::string& source : outcome.changed) warn("  " + a.output.shown(source));
        }
        sayGenerations(outcome, style, voice);
    }
    // The packing's own failures were said as they came.
    if (outcome.failure && outcome.failure->kind != backup::RunFailure::Packing) sayFailure(*outcome.failure);
    if (!loaded.fromSet && !a.quiet) hintComplete(entries, loaded.projectFile, options);
    sayIncomplete(missing.count, outcome.clashes.size(), layout);
    const int status = roomDeclined ? int(Skipped) : exitStatus(outcome, missing.count);
    if (a.dryRun && a.output.json) context.document->add("summary", json::String(PlanSummary(outcome, status)));
    else if (a.dryRun) say(std::cout, PlanSummary(outcome, status));
    return status;
}

} // namespace cli
