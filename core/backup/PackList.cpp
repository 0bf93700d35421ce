#include "core/backup/PackList.h"

#include "core/backup/ArchiveCheck.h"
#include "core/backup/BackupRun.h"
#include "core/backup/Staging.h"
#include "core/backup/StopSignals.h"
#include "core/backup/dexec.h"
#include "core/helpers/Helpers.h"
#include "core/helpers/bounded.h"
#include "platform/dos/dos.h"
#include "platform/exec/exec.h"
#include "resources/strings.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace backup {
namespace {

std::string quotedIfBlank(std::string_view part)
{
    if (part.find(' ') == std::string_view::npos) return std::string(part);
    return "\"" + std::string(part) + "\"";
}

// The stored option without the blanks around it, which the old command
// line dropped when it was split.
std::string optionOf(std::string_view compression)
{
    const std::size_t first = compression.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(compression.substr(first, compression.find_last_not_of(' ') - first + 1));
}

void fail(const PackHooks& hooks, PackFailure failure)
{
    if (hooks.failed) hooks.failed(failure);
}

// The archiver's account of its work, read from a pipe on each turn of the
// wait and passed on as progress (nothing when no one asks for progress);
// and the run's journal, where the archiver notes the temporary name it
// writes under.
class ArchiverReport {
public:
    ArchiverReport(TExec& archiver, const std::function<void(const PackProgress&)>& progress, int journal)
        : archiver_(archiver), progress_(progress)
    {
        std::vector<exec::Report> reports;
        if (journal >= 0) reports.push_back({journal, "PKZIP_JOURNAL_FD"});
        if (progress_ && pipe_.isOpen()) {
            reports.push_back(pipe_.report("PKZIP_PROGRESS_FD"));
            archiver_.setWaiting([this] { readLines(); });
        }
        archiver_.setReports(std::move(reports));
    }
    ~ArchiverReport()
    {
        archiver_.setReports({});
        archiver_.setWaiting({});
    }
    ArchiverReport(const ArchiverReport&) = delete;
    ArchiverReport& operator=(const ArchiverReport&) = delete;

private:
    // Lines "FILES TOTAL-FILES BYTES TOTAL-BYTES"; the last whole one counts.
    void readLines()
    {
        pipe_.readInto(buffer_);
        const std::size_t end = buffer_.rfind('\n');
        if (end == std::string::npos) return;
        const std::string whole = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        const std::size_t start = whole.rfind('\n');
        const std::string line = start == std::string::npos ? whole : whole.substr(start + 1);
        unsigned long long files = 0, total = 0, bytes = 0, totalBytes = 0;
        if (std::sscanf(line.c_str(), "%llu %llu %llu %llu", &files, &total, &bytes, &totalBytes) != 4) return;
        progress_({PackProgress::Archiving, std::size_t(files), std::size_t(total), std::int64_t(bytes),
                   std::int64_t(totalBytes)});
    }

    TExec& archiver_;
    const std::function<void(const PackProgress&)>& progress_;
    exec::ReportPipe pipe_;
    std::string buffer_;
};

} // namespace

std::string ArchiveName(std::string_view projectFile)
{
    const std::string name = dos::fileNamePart(projectFile);
    const std::size_t dot = name.rfind('.');
    return cut((dot == std::string::npos ? name : name.substr(0, dot)) + ".zip", kPathCapacity);
}

std::string ArchivePath(std::string_view directory, std::string_view archiveName)
{
    return AddBackslash(directory) + dos::upper(archiveName);
}

std::string ZipConfirmation(std::string_view directory, std::string_view archiveName)
{
    return LoadStr(1091) + "\n\r\n\r" + dos::upper(AddBackslash(directory) + std::string(archiveName));
}

bool ArchiverPresent(std::string_view programDir)
{
    const std::string p(programDir);
    return dos::fileExists(p + "\\PKZ.BAT") && dos::fileExists(p + "\\PKZIP.EXE");
}

std::string ZipCommandLine(std::string_view programDir, std::string_view compression, std::string_view archivePath,
                           std::string_view pattern, bool recursive)
{
    return quotedIfBlank(std::string(programDir) + "\\PKZ.BAT") + " -m " + (recursive ? "-r " : "")
           + std::string(compression) + " " + quotedIfBlank(archivePath) + " " + quotedIfBlank(pattern);
}

std::vector<std::string> ArchiverArguments(std::string_view programDir, std::string_view compression,
                                           std::string_view archivePath, std::string_view pattern, bool recursive)
{
    std::vector<std::string> args{std::string(programDir) + "\\PKZ.BAT", "-m"};
    if (recursive) args.emplace_back("-r");
    if (std::string option = optionOf(compression); !option.empty()) args.push_back(std::move(option));
    args.emplace_back(archivePath);
    args.emplace_back(pattern);
    return args;
}

void CheckZipDestination(std::string_view directory, std::string_view archiveName)
{
    CheckDestination(directory);
    const std::string archive = ArchivePath(directory, archiveName);
    if (!dos::isValidPath(archive) || !LandsDirectlyInDirectory(archive)) throw ERefusedName(archive, false);
}

std::string StartFailureText(std::uint16_t code)
{
    return LoadStr(code <= 21 ? 1023 : 1009);
}

bool KnownArchiverOption(std::string_view compression)
{
    const std::string option = optionOf(compression);
    static const char* const known[] = {"-ex", "-ef", "-ei", "-es", "-e0"};
    return option.empty()
           || std::any_of(std::begin(known), std::end(known), [&](const char* k) { return dos::equalsNoCase(option, k); });
}

namespace {

// Takes the archive's name from any other run, waiting while `hooks` lets
// it; false when it gave up, or a stop came.
bool takeArchive(dos::NameLock& lock, const RunDirectory& run, const std::string& archive, const PackHooks& hooks)
{
    for (;;) {
        const int rc = lock.tryAcquire(run.root(), archive);
        if (rc == dos::Ok) return true;
        if (rc != dos::AccessDenied)
            throw std::runtime_error("Cannot lock the name " + archive + " in " + run.root() + ": " + dos::errorMessage(rc));
        if (StopRequested()) return false;
        if (hooks.waitingForArchive && !hooks.waitingForArchive("Waiting for another backup into " + archive + " to end"))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The archiver's own words, on one line.
std::string archiverSaid(const TExec& archiver)
{
    std::string text = archiver.errorOutput();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text.empty() ? std::string() : ": " + text;
}

// Why the archiver's run gives no archive to keep, empty when it may.
std::string archiverFailure(const TExec& archiver, const std::string& archive)
{
    const exec::Ending& end = archiver.ending();
    if (end.statusLost)
        return "The archiver's exit status was lost (something else collected it, as when SIGCHLD is ignored) "
               "while it made " + archive + archiverSaid(archiver);
    if (end.signal != 0)
        return "The archiver was ended by signal " + std::to_string(end.signal) + " (" + ::strsignal(end.signal)
               + ") while it made " + archive + archiverSaid(archiver);
    if (end.code != 0)
        return "The archiver failed with exit code " + std::to_string(end.code) + " making " + archive
               + archiverSaid(archiver);
    return {};
}

} // namespace

std::optional<PackFailure> ArchiverProblem(std::string_view programDir, std::string_view compression,
                                           const std::vector<std::string>& packed, const std::string& archive)
{
    if (!ArchiverPresent(programDir)) return PackFailure{StartFailureText(1000), {}, 1000};
    if (!KnownArchiverOption(compression))
        return PackFailure{"The archiver option " + optionOf(compression) + " (ZipCompression in " + LoadStr(1002)
                               + ") is not one the archiver knows: -ex, -ef, -ei, -es or -e0.",
                           {},
                           {}};
    if (packed.empty()) return PackFailure{"The backup list is empty: there is nothing to pack into " + archive + ".", {}, {}};
    return std::nullopt;
}

std::optional<PackFailure> CommandLineProblem(const std::string& commandLine)
{
    // The old platform would have cut it, naming another archive or other files.
    if (commandLine.size() <= kPathCapacity) return std::nullopt;
    return PackFailure{LoadStr(1023),
                       "the archiver's command line would be longer than " + std::to_string(kPathCapacity)
                           + " characters: " + commandLine,
                       {}};
}

PackResult PackList(const TakenEntries& taken, std::string_view projectFile, std::string_view directory,
                    const PackOptions& options, TExec& archiver, const PackHooks& hooks)
{
    const std::string archiveName = options.archiveName.empty() ? ArchiveName(projectFile) : options.archiveName;
    const std::string archive = ArchivePath(directory, archiveName);
    CheckZipDestination(directory, archiveName);
    if (!hooks.confirm(ZipConfirmation(directory, archiveName))) return PackResult::Declined;
    if (hooks.working) hooks.working();

    const std::string programDir = exec::programDirectoryDos();
    const std::vector<std::string>& packed = taken.files();
    if (const auto problem = ArchiverProblem(programDir, options.compression, packed, archive)) {
        fail(hooks, *problem);
        return PackResult::Failed;
    }

    StagingRun run(programDir, options.layout, hooks.notice);
    run.check(packed);
    const bool recursive = options.layout.keepFolders;
    const std::string commandLine = ZipCommandLine(programDir, options.compression, archive, run.pattern(), recursive);
    if (const auto problem = CommandLineProblem(commandLine)) {
        fail(hooks, *problem);
        return PackResult::Failed;
    }
    // One run at a time makes this archive, and puts back what a run that
    // died kept of it.
    dos::NameLock lock;
    if (!takeArchive(lock, run.run(), archive, hooks)) return PackResult::Cancelled;
    if (options.fresh && dos::fileExists(archive)) {
        fail(hooks, {"Another backup made " + archive + " while this one waited for it: nothing is packed, and "
                         + archive + " is that backup's. Back up again.",
                     {},
                     {}});
        return PackResult::Failed;
    }
    run.run().settleAbandoned(lock);

    try {
        if (hooks.staging) hooks.staging();
        PackProgress progress{PackProgress::Staging, 0, packed.size(), 0, 0};
        std::function<void(std::int64_t)> onStaged;
        if (hooks.progress) {
            progress.totalBytes = TotalSizeByName(packed);
            hooks.progress(progress);
            onStaged = [&](std::int64_t bytes) {
                ++progress.files;
                progress.bytes += bytes;
                hooks.progress(progress);
            };
        }
        // What the archive must hold: what this run staged, as it staged it.
        const std::vector<StagedFile> staged = run.stage(packed, onStaged, hooks.waiting);
        // What the staging's workers held goes back before the archive is read back.
        ::malloc_trim(0);
        for (const StagedFile& f : staged) {
            if (!f.changed) continue;
            fail(hooks, {packed[f.listed] + " changed while it was copied: nothing is packed, and " + archive
                             + " is as it was. Back up again once the file is saved.",
                         {},
                         {}});
            return PackResult::Failed;
        }

        dos::KeptFile kept;
        if (const int rc = kept.keep(archive); rc != dos::Ok) {
            fail(hooks, {"Cannot keep the archive " + archive + " as it is while a new one is made: "
                             + dos::errorMessage(rc) + ". Nothing is packed.",
                         {},
                         {}});
            return PackResult::Failed;
        }
        archiver.setShow(options.minimized ? TExec::Minimized : TExec::Normal);
        archiver.setProgName(commandLine);
        archiver.setProgParams("");
        archiver.setArguments(ArchiverArguments(programDir, options.compression, archive, run.pattern(), recursive));
        archiver.setKeepErrors(true);
        archiver.setStopping(StopRequested);
        // This run reads the archive back itself, against what it staged:
        // the archiver's own reading back before it removes the staged copies
        // would only do it twice.
        std::vector<std::string> environment{"PKZIP_CALLER_CHECKS=1"};
        if (run.spread()) environment.emplace_back(kSpreadFolders);
        archiver.setEnvironment(environment);
        const ArchiverReport report(archiver, hooks.progress, run.run().journalDescriptor());
        archiver.Execute();
        if (StopRequested()) return PackResult::Cancelled;
        if (archiver.returncode() == 1) {
            const auto code = static_cast<std::uint16_t>(archiver.reasoncode());
            fail(hooks, {StartFailureText(code), archiver.message() + ": " + commandLine, code});
            return PackResult::Failed;
        }
        kept.noteReplacement();
        if (const std::string failure = archiverFailure(archiver, archive); !failure.empty()) {
            fail(hooks, {failure + ". The archive is as it was.", {}, {}});
            return PackResult::Failed;
        }
        if (!dos::fileExists(archive)) {
            // The archiver ran but made no archive: say so rather than pass it as done.
            fail(hooks, {"The archiver made no archive " + archive + ".", {}, {}});
            return PackResult::Failed;
        }
        if (const std::string problem = ArchiveProblem(archive, staged); !problem.empty()) {
            fail(hooks, {"The archive " + archive + " does not hold the backup list: " + problem
                             + ". The archive is as it was.",
                         {},
                         {}});
            return PackResult::Failed;
        }
        kept.accept();
        // The archiver leaves the staged copies to this run, which reads the
        // archive back first: nothing staged goes before the archive is known good.
        run.removeStaged(staged);
        return PackResult::Packed;
    } catch (const RunStopped&) {
        return PackResult::Cancelled;
    }
}

} // namespace backup
