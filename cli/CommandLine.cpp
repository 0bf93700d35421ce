#include "cli/CommandLine.h"

#include "core/project/BackupSet.h"
#include "core/project/ListLoader.h"
#include "cli/Terminal.h"
#include "core/project/ReportLayout.h"
#include "core/project/SourceRecognition.h"
#include "core/backup/BackupJob.h"
#include "core/backup/StopSignals.h"
#include "core/backup/Verify.h"
#include "core/backup/dexec.h"
#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"
#include "platform/pump/display.h"
#include "resources/strings.h"
#include "core/settings/SettingsStore.h"

#include <QDateTime>

#include <algorithm>
#include <iostream>
#include <utility>
#include <unistd.h>

namespace cli {

std::string usage()
{
    return "Usage: pelbury [--classic] [SET.dbb | PROJECT.DPR]\n"
           "       pelbury COMMAND ARGUMENTS...\n"
           "Backs up the source files of a Delphi project.\n"
           "\n"
           "With no command, opens the main window: with a backup set file, opened as\n"
           "Open Backup Set opens it; with a project file, the list New Backup builds.\n"
           "The window needs a display; the commands do not.\n"
           "\n"
           "Commands:\n"
           "  list PROJECT [--include-dpr | --no-include-dpr] [--mask M]... [--complete] [--totals]\n"
           "               print the backup list New Backup builds from the project file,\n"
           "               one entry a line; the masks and the include setting come from\n"
           "               PELBURY.INI unless given (--mask up to five times, an extension\n"
           "               of at most 4 characters with its dot, such as .dfm or dfm);\n"
           "               --totals adds the totals line\n"
           "  show SET     print a backup set file (.dbb): set name, project, date and entries\n"
           "  backup SOURCE --to DIR [--overwrite] [--zip] [--yes] [--mkdir] [--quiet]\n"
           "                [--include-dpr] [--complete] [--keep-folders] [--keep-dates]\n"
           "               copy every file of the list into DIR, as Start Backup does; SOURCE is\n"
           "               a project (the list as list builds it) or a backup set (.dbb).\n"
           "               Existing files in DIR are left alone and named unless --overwrite;\n"
           "               --zip packs the list into one archive DIR\\PROJECT.ZIP instead.\n"
           "               --yes answers OK to the free-space warning and the ZIP confirmation;\n"
           "               without it they are asked on a terminal and count as Cancel otherwise.\n"
           "               --mkdir makes DIR (and missing parents) first; --quiet shows no\n"
           "               progress line on the terminal. Files of one name, in a flat\n"
           "               destination, are named on standard error (exit 3: one is kept);\n"
           "               so is a file of the project that is missing (exit 3)\n"
           "  report SOURCE --pdf FILE [--complete]\n"
           "               write the report Print makes of a project's list or a backup set\n"
           "               (.dbb) to FILE as a PDF, page by page as a printer would get it\n"
           "  check SOURCE [--include-dpr] [--complete]\n"
           "               would a build from SOURCE's list find everything? Prints each file\n"
           "               of the complete list of SOURCE's project that the list lacks (those\n"
           "               the masks leave out as such) and each file the build reads that is\n"
           "               found nowhere, with the file and line that names it (exit 3 when\n"
           "               there is one)\n"
           "  verify SOURCE --against DIR|ARCHIVE [--keep-folders] [--include-dpr] [--complete]\n"
           "               compare every file of SOURCE's list with its copy in a backup\n"
           "               directory or its member in a ZIP archive (exit 3 when one differs)\n"
           "\n"
           "Backup contents (PELBURY.INI unless given; --no-... turns one off):\n"
           "  --include-dpr   the project file itself, in the list a project's units make\n"
           "  --complete      every file the compiler reads: the project file, includes, search\n"
           "                  paths, resources, the Lazarus packages it requires\n"
           "  --keep-folders  each file in its folder below the folder all files share, in its\n"
           "                  own letter case, in the copy and in the archive\n"
           "  --keep-dates    copies and archive members keep their sources' times\n"
           "\n"
           "Options:\n"
           "  --classic    open the main window with its own bevelled frame and caption bar\n"
           "               (also PELBURY_CLASSIC=1)\n"
           "  --help       show this help and exit\n"
           "  --version    show the version and exit\n"
           "\n"
           "A project is a Delphi (.DPR) or Lazarus (.LPR, or its .LPI) project file.\n"
           "A file given as a set that is no backup set, or as a project that does not look\n"
           "like a Delphi or Lazarus project, is refused (exit 1).\n"
           "Paths may be host paths or DOS paths (C:\\PROJ\\PROJECT1.DPR); drives map to host\n"
           "directories through PELBURY_DRIVES, for example C=/home/me;D=/mnt/usb.\n"
           "Exit codes: 0 done, 1 failed, 2 bad usage, 3 cancelled or files skipped,\n"
           "128 + N for a backup stopped by signal N.\n";
}

namespace {

int badUsage(const std::string& message)
{
    say(std::cerr, "pelbury: " + message);
    std::cerr << "Try 'pelbury --help'.\n";
    return BadUsage;
}

// A path on a drive the drive table does not map, named with where drives come from.
bool onUnmappedDrive(const std::string& path)
{
    if (!dos::hasDrive(path) || dos::driveRoot(path[0])) return false;
    say(std::cerr, "pelbury: drive " + dos::upper(path.substr(0, 2)) + " is not mapped (PELBURY_DRIVES)");
    return true;
}

// A source that could not be read; one that is not the kind its command takes
// is named as the user typed it.
int loadFailed(const EStreamError& e, const std::string& typed, const std::string& path)
{
    const auto* refused = dynamic_cast<const EUnrecognisedFile*>(&e);
    say(std::cerr, "pelbury: " + (refused && refused->path() == path ? typed + refused->verdict() : std::string(e.what())));
    return Failed;
}

// A mask is an extension with its dot: "dfm" stands for ".dfm".
std::string maskArgument(std::string mask)
{
    if (!mask.empty() && mask.front() != '.') mask.insert(0, 1, '.');
    return mask;
}

bool isOption(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

// "--NAME" turns an option on, "--no-NAME" off; true when `arg` is either.
bool toggle(const std::string& arg, std::string_view name, std::optional<bool>& value)
{
    if (arg == "--" + std::string(name)) value = true;
    else if (arg == "--no-" + std::string(name)) value = false;
    else return false;
    return true;
}

// The warning for a file the project names that is not there.
void warnMissing(const MissingFile& missing)
{
    say(std::cerr, MissingText(missing));
}

// The same, counted: a list that lacks a file the build reads makes an
// incomplete backup.
struct MissingFiles {
    std::size_t count = 0;
    void operator()(const MissingFile& missing)
    {
        if (missing.kind != MissingFile::Unknown) ++count;
        warnMissing(missing);
    }
};

// One line when the complete list holds files that a project's plain list
// lacks; nothing else changes.
void hintComplete(const std::vector<std::string>& list, const std::string& project, const ListOptions& options)
{
    if (options.complete) return;
    std::size_t lacking = 0;
    try {
        lacking = CheckList(list, project, options.masks).lacking.size();
    } catch (const EStreamError&) {
        return;   // the list itself was read; this is only a hint
    }
    if (lacking == 1) say(std::cerr, "1 file the compiler reads is not in this list: --complete adds it");
    else if (lacking > 1)
        say(std::cerr, std::to_string(lacking) + " files the compiler reads are not in this list: --complete adds them");
}

// "--include-dpr" and "--complete", which every command that builds a list takes.
struct ListToggles {
    std::optional<bool> include, complete;
    bool take(const std::string& arg) { return toggle(arg, "include-dpr", include) || toggle(arg, "complete", complete); }
    ListOptions options() const
    {
        ListOptions o = StoredListOptions();
        if (include) o.includeProject = *include;
        if (complete) o.complete = *complete;
        return o;
    }
};

// A file for the window to open rather than a command: a backup set or a
// project by its extension, or any file that is there.
bool windowFile(const std::string& arg)
{
    static const char* const commands[] = {"list", "show", "backup", "report", "check", "verify"};
    if (isOption(arg) || std::find(std::begin(commands), std::end(commands), arg) != std::end(commands)) return false;
    const std::string ext = dos::extensionPart(arg);
    return dos::equalsNoCase(ext, ".dbb") || dos::equalsNoCase(ext, ".dpr") || dos::equalsNoCase(ext, ".lpr")
           || dos::equalsNoCase(ext, ".lpi")
           || dos::fileExists(dos::fromArgument(arg));
}

// pelbury list PROJECT: the list New Backup would show, in the list box's order.
int listCommand(const std::vector<std::string>& args)
{
    std::optional<std::string> project;
    ListToggles toggles;
    std::optional<std::vector<std::string>> masks;
    bool totals = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (toggles.take(a)) {
        } else if (a == "--mask" || a.starts_with("--mask=")) {
            if (a == "--mask" && i + 1 == args.size()) return badUsage("--mask needs a mask, such as .dfm");
            const std::string mask = maskArgument(a == "--mask" ? args[++i] : a.substr(7));
            if (mask.size() > ShortString<4>::capacity)
                return badUsage("the mask '" + mask + "' is longer than 4 characters");
            if (!masks) masks.emplace();
            masks->push_back(mask);
            if (masks->size() > 5) return badUsage("at most five masks can be given");
        } else if (a == "--totals") {
            totals = true;
        } else if (isOption(a)) {
            return badUsage("unknown option '" + a + "' for list");
        } else if (project) {
            return badUsage("list takes one project file");
        } else {
            project = a;
        }
    }
    if (!project) return badUsage("list needs a project file (.DPR)");

    ListOptions options = toggles.options();
    if (masks) {
        options.masks = {};
        for (std::size_t i = 0; i < masks->size(); ++i) options.masks[i] = (*masks)[i];
    }

    const std::string typedPath = dos::fromArgument(*project);
    if (onUnmappedDrive(typedPath)) return Failed;
    const std::string path = ProjectFileOf(typedPath);
    SortedStringList list;
    const ListTarget target{
        {[&](const std::string& entry) { list.add(entry); }, warnMissing},
        [&](const ExclusionMasks& m) { RemoveExcluded(list, m); },
    };
    try {
        RequireProject(path);
        BuildProjectList(path, path, options, target);
    } catch (const EStreamError& e) {
        return loadFailed(e, *project, path);
    }

    for (std::size_t i = 0; i < list.size(); ++i) say(std::cout, list.at(i));
    if (totals) {
        const ListTotals t = TotalsOf(list);
        std::cout << t.files << ", " << t.bytes << "\n";
    }
    std::cout << std::flush;
    hintComplete(list.items(), path, options);
    return Done;
}

// pelbury show SET: a backup set as the window would show it.
int showCommand(const std::vector<std::string>& args)
{
    if (args.size() != 2 || isOption(args[1])) return badUsage("show takes one backup set file (.dbb)");
    const std::string path = dos::fromArgument(args[1]);
    if (onUnmappedDrive(path)) return Failed;
    BackupSetData set;
    try {
        set = ReadRecognisedBackupSet(path);
    } catch (const EUnrecognisedFile& e) {
        return loadFailed(e, args[1], path);
    } catch (const EStreamError&) {
        say(std::cerr, "pelbury: " + LoadStr(1012) + " " + path);
        return Failed;
    }
    SortedStringList entries;
    for (const auto& e : set.entries) entries.add(e);
    say(std::cout, "Set Name: " + set.setName);
    say(std::cout, "Project Name: " + set.projectFile);
    say(std::cout, "Modified Date/Time: " + set.date);
    say(std::cout, "File List:");
    for (std::size_t i = 0; i < entries.size(); ++i) say(std::cout, entries.at(i));
    return Done;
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

// pelbury backup SOURCE --to DIR: the copy run (or the ZIP packaging) of the
// destination dialog, without its questions.
int backupCommand(const std::vector<std::string>& args)
{
    std::optional<std::string> source, to;
    bool overwrite = false, zip = false, yes = false, quiet = false, mkdir = false;
    ListToggles toggles;
    std::optional<bool> keepFolders, keepDates;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--to" || a.starts_with("--to=")) {
            if (a == "--to" && i + 1 == args.size()) return badUsage("--to needs a directory");
            to = a == "--to" ? args[++i] : a.substr(5);
        } else if (a == "--overwrite") {
            overwrite = true;
        } else if (a == "--zip") {
            zip = true;
        } else if (a == "--yes") {
            yes = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--mkdir") {
            mkdir = true;
        } else if (toggles.take(a) || toggle(a, "keep-folders", keepFolders) || toggle(a, "keep-dates", keepDates)) {
        } else if (isOption(a)) {
            return badUsage("unknown option '" + a + "' for backup");
        } else if (source) {
            return badUsage("backup takes one project or backup set");
        } else {
            source = a;
        }
    }
    if (!source) return badUsage("backup needs a project file (.DPR) or a backup set (.dbb)");
    if (!to) return badUsage("backup needs --to DIR");

    const ListOptions options = toggles.options();
    const backup::Layout layout{keepFolders.value_or(ProgramSettings.KeepFolders),
                                keepDates.value_or(ProgramSettings.KeepDates)};
    const std::string sourcePath = dos::fromArgument(*source);
    const std::string dir = dos::expand(dos::fromArgument(*to));
    if (onUnmappedDrive(sourcePath) || onUnmappedDrive(dir)) return Failed;

    // A signal ends the run as Cancel does, and the process with 128 + its number.
    const backup::StopOnSignals stopOnSignals;

    // The source is read before --mkdir makes anything: a wrong one leaves no directory behind.
    MissingFiles missing;
    LoadedList loaded;
    try {
        loaded = LoadList(sourcePath, options, [&](const MissingFile& m) { missing(m); });
    } catch (const EStreamError& e) {
        return loadFailed(e, *source, sourcePath);
    }
    const std::string& project = loaded.projectFile;
    const std::vector<std::string> entries = loaded.entries.items();

    ProgressLine line(quiet);
    backup::JobHooks hooks;
    bool roomDeclined = false;
    hooks.shortOfSpace = [&](const backup::Room& room) {
        roomDeclined = !confirmed(backup::ShortOfSpaceWarning(room), yes);
        return !roomDeclined;
    };
    // Files of one name in a flat destination (or of one name but for case,
    // where the destination folds case): only the last of each stays.
    hooks.clashes = [](const std::vector<backup::NameClash>& clashes) {
        for (const backup::NameClash& c : clashes)
            say(std::cerr, "pelbury: same name " + c.name + ": " + c.entries.back() + " is kept, not " + backup::Dropped(c));
        return true;
    };
    // What the progress window shows, and how far the run is.
    struct {
        int meter = 0;
        std::string current;
        std::size_t files = 0;
        std::int64_t bytes = 0, total = 0;
    } state;
    hooks.copying = [&state](const backup::Room& room) { state.total = room.needed; };
    if (line.active()) {
        const auto draw = [&line, &state, &entries] {
            line.show(Counts(state.files, entries.size(), state.bytes, state.total) + ", " + std::to_string(state.meter)
                      + "% " + state.current);
        };
        hooks.copy.showing = [&state, draw](int meter, const std::string&, const std::string& destination) {
            state.meter = meter;
            state.current = destination;
            draw();
        };
        hooks.copy.copied = [&state, draw](const std::string&, std::int64_t bytes) {
            ++state.files;
            state.bytes += bytes;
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
    TExec archiver;
    archiver.setWait(true);
    archiver.setTimeout(0);
    backup::BackupJob job({entries, project, dir, zip ? backup::RunKind::Zip : backup::RunKind::Copy, overwrite, layout,
                           ProgramSettings.ZipCompression.str(), ProgramSettings.ZipMinimized},
                          std::move(hooks), archiver);

    // A destination refused is refused before any directory is made for it.
    if (const auto refused = job.refusal()) {
        sayFailure(*refused);
        return Failed;
    }
    if (mkdir) {
        if (const int rc = dos::makeDirectories(dir); rc != dos::Ok) {
            say(std::cerr, "pelbury: cannot create directory " + dir + ": " + dos::errorMessage(rc));
            return Failed;
        }
    }
    if (!dos::directoryExists(dir)) {
        say(std::cerr, "pelbury: no such directory " + dir);
        return Failed;
    }

    // Free space is measured where the files go, as the dialog's directory list does.
    dos::changeDirectory(dir);
    const backup::BackupOutcome outcome = job.run();
    if (roomDeclined) return Skipped;
    line.clear();
    for (const auto& d : outcome.leftAlone) say(std::cerr, "pelbury: already there, left alone: " + d);
    // The packing's own failures were said as they came.
    if (outcome.failure && outcome.failure->kind != backup::RunFailure::Packing) sayFailure(*outcome.failure);

    // A list that lacks units the project names backs up incompletely, and
    // so does one whose names clash.
    if (!loaded.fromSet) hintComplete(entries, project, options);
    if (missing.count > 0)
        say(std::cerr, "pelbury: " + std::to_string(missing.count) + (missing.count == 1 ? " file" : " files")
                           + " of the project " + (missing.count == 1 ? "is" : "are") + " missing: the backup is incomplete");
    if (const std::size_t clashes = outcome.clashes.size(); clashes > 0)
        say(std::cerr, "pelbury: " + std::to_string(clashes) + (clashes == 1 ? " name is" : " names are")
                           + " held by more than one file: the backup is incomplete ("
                           + (layout.keepFolders ? "the destination does not tell letter case apart"
                                                 : "--keep-folders keeps them all")
                           + ")");
    if (outcome.stopped) return backup::StopStatus();
    switch (outcome.ending) {
    case backup::BackupOutcome::Failed: return Failed;
    case backup::BackupOutcome::Declined:
    case backup::BackupOutcome::Cancelled: return Skipped;
    case backup::BackupOutcome::Done: break;
    }
    return outcome.complete() && missing.count == 0 ? Done : Skipped;
}

// pelbury report SOURCE --pdf FILE: the Print command's report, on PDF pages.
int reportCommand(const std::vector<std::string>& args, ReportWriter writeReport)
{
    std::optional<std::string> source, pdf;
    std::optional<bool> complete;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--pdf" || a.starts_with("--pdf=")) {
            if (a == "--pdf" && i + 1 == args.size()) return badUsage("--pdf needs a file name");
            pdf = a == "--pdf" ? args[++i] : a.substr(6);
        } else if (toggle(a, "complete", complete)) {
        } else if (isOption(a)) {
            return badUsage("unknown option '" + a + "' for report");
        } else if (source) {
            return badUsage("report takes one project or backup set");
        } else {
            source = a;
        }
    }
    if (!source) return badUsage("report needs a project file (.DPR) or a backup set (.dbb)");
    if (!pdf || pdf->empty()) return badUsage("report needs --pdf FILE");

    // The texts the window would show for this list.
    const std::string sourcePath = dos::fromArgument(*source);
    if (onUnmappedDrive(sourcePath) || (dos::hasDrive(*pdf) && onUnmappedDrive(dos::expand(*pdf)))) return Failed;
    ReportData data;
    data.dateTime = DateTimeToStr(QDateTime::currentDateTime());
    LoadedList loaded;
    try {
        const bool set = dos::equalsNoCase(dos::extensionPart(sourcePath), ".dbb");
        ListOptions options = set ? ListOptions{} : StoredListOptions();
        if (complete) options.complete = *complete;
        loaded = LoadList(sourcePath, options, warnMissing);
    } catch (const EStreamError& e) {
        return loadFailed(e, *source, sourcePath);
    }
    data.project = loaded.projectFile;
    data.setName = loaded.fromSet ? loaded.setName : LoadStr(998);
    data.modified = loaded.fromSet ? loaded.date : DateAndTimeText(QDateTime::currentDateTime());
    data.entries = loaded.entries.items();
    const ListTotals totals = TotalsOf(loaded.entries);
    data.totBytes = totals.bytes;
    data.totFiles = totals.files;

    const std::string file = dos::hasDrive(*pdf) ? dos::toHost(*pdf) : *pdf;
    if (file.empty()) {
        say(std::cerr, "pelbury: Cannot create file " + *pdf);
        return Failed;
    }
    try {
        writeReport(data, file);
    } catch (const std::exception& e) {
        say(std::cerr, std::string("pelbury: ") + e.what());
        return Failed;
    }
    return Done;
}

// pelbury check SOURCE: would a build from SOURCE's list find everything?
int checkCommand(const std::vector<std::string>& args)
{
    std::optional<std::string> source;
    ListToggles toggles;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (toggles.take(a)) continue;
        if (isOption(a)) return badUsage("unknown option '" + a + "' for check");
        if (source) return badUsage("check takes one project or backup set");
        source = a;
    }
    if (!source) return badUsage("check needs a project file (.DPR) or a backup set (.dbb)");
    const std::string path = dos::fromArgument(*source);
    if (onUnmappedDrive(path)) return Failed;
    BuildCheck check;
    try {
        check = CheckSource(path, toggles.options(), warnMissing);
    } catch (const EStreamError& e) {
        return loadFailed(e, *source, path);
    }
    for (const std::string& line : CheckLines(check)) say(std::cout, line);
    say(std::cout, CheckSummary(check));
    return check.passes() ? Done : Skipped;
}

// pelbury verify SOURCE --against DIR|ARCHIVE: the backup against the list.
int verifyCommand(const std::vector<std::string>& args)
{
    std::optional<std::string> source, against;
    std::optional<bool> keepFolders;
    ListToggles toggles;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--against" || a.starts_with("--against=")) {
            if (a == "--against" && i + 1 == args.size()) return badUsage("--against needs a directory or archive");
            against = a == "--against" ? args[++i] : a.substr(10);
        } else if (toggles.take(a) || toggle(a, "keep-folders", keepFolders)) {
        } else if (isOption(a)) {
            return badUsage("unknown option '" + a + "' for verify");
        } else if (source) {
            return badUsage("verify takes one project or backup set");
        } else {
            source = a;
        }
    }
    if (!source) return badUsage("verify needs a project file (.DPR) or a backup set (.dbb)");
    if (!against) return badUsage("verify needs --against DIR or ARCHIVE");
    const ListOptions options = toggles.options();
    const backup::Layout layout{keepFolders.value_or(ProgramSettings.KeepFolders), false};
    const std::string sourcePath = dos::fromArgument(*source);
    const std::string backupPath = dos::expand(dos::fromArgument(*against));
    if (onUnmappedDrive(sourcePath) || onUnmappedDrive(backupPath)) return Failed;
    std::vector<backup::Difference> differences;
    try {
        const std::vector<std::string> entries = LoadList(sourcePath, options, warnMissing).entries.items();
        differences = backup::VerifyBackup(entries, backupPath, layout);
    } catch (const EStreamError& e) {
        return loadFailed(e, *source, sourcePath);
    } catch (const std::exception& e) {
        say(std::cerr, std::string("pelbury: ") + e.what());
        return Failed;
    }
    for (const backup::Difference& d : differences)
        say(std::cout, std::string(d.kind == backup::Difference::Missing   ? "missing:   "
                                   : d.kind == backup::Difference::Damaged ? "damaged:   "
                                                                           : "different: ")
                           + d.entry + " (" + d.copy + ")");
    say(std::cout, backup::VerifySummary(differences, backupPath));
    return differences.empty() ? Done : Skipped;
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
        std::cout << LoadStr(998) << " v1.1\n";
        return Done;
    }
    if (first == "list") return listCommand(args);
    if (first == "show") return showCommand(args);
    if (first == "backup") return backupCommand(args);
    if (first == "report") return reportCommand(args, writeReport);
    if (first == "check") return checkCommand(args);
    if (first == "verify") return verifyCommand(args);
    say(std::cerr, "pelbury: unknown command or option '" + first + "'");
    std::cerr << "Try 'pelbury --help'.\n";
    return BadUsage;
}

} // namespace cli
