/*
 * Packs a list of files into one archive by staging copies of them and running an external
 * archiver on the staging directory. PackList drives it in a fixed order: names are checked, the
 * user confirms, the archiver, its option and the staged names are checked, then the files are
 * staged, packed and compared with the archive. The other functions build the names, the text and
 * the argument list it uses. While the archiver runs, ArchiverReport turns its pipe output into
 * calls of the progress hook. Unusable names raise ERefusedName, while a refusal or failure found
 * here after the confirmation goes to the failed hook and returns Failed.
 */
#include "backup/PackList.h"

#include "backup/ArchiveCheck.h"
#include "backup/BackupRun.h"
#include "backup/Staging.h"
#include "backup/dexec.h"
#include "components/Helpers.h"
#include "components/bounded.h"
#include "platform/dos/dos.h"
#include "platform/exec/exec.h"
#include "resources/strings.h"

#include <cstdio>

namespace backup {
namespace {

std::string quotedIfBlank(std::string_view part)
{
    // The quotes serve the text form only; ArchiverArguments passes its parts without them, as
    // each is an element of its own.
    if (part.find(' ') == std::string_view::npos) return std::string(part);
    return "\"" + std::string(part) + "\"";
}

// The stored option without the blanks around it, which the old command
// line dropped when it was split.
std::string optionOf(std::string_view compression)
{
    // For "  -x " first is 2 and the last non-blank is at 3, so two characters are taken: "-x". An
    // empty or all-blank option gives an empty string.
    const std::size_t first = compression.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(compression.substr(first, compression.find_last_not_of(' ') - first + 1));
}

void fail(const PackHooks& hooks, PackFailure failure)
{
    if (hooks.failed) hooks.failed(failure);
}

// The archiver's account of its work, read from a pipe on each turn of the
// wait and passed on as progress; nothing when no one asks for progress.
class ArchiverReport {
public:
    ArchiverReport(TExec& archiver, const std::function<void(const PackProgress&)>& progress)
        : archiver_(archiver), progress_(progress)
    {
        // With no hook or no open pipe the archiver is left as it was, and packing goes on without
        // progress from it.
        if (!progress_ || !pipe_.isOpen()) return;
        const exec::Report report = pipe_.report("PKZIP_PROGRESS_FD");
        archiver_.setReport(report.fd, report.variable);
        archiver_.setWaiting([this] { readLines(); });
    }
    ~ArchiverReport()
    {
        // Runs before pipe_ is destroyed, so the caller's TExec, which outlives this object, keeps
        // neither the pipe's descriptor nor a callback into a dead object.
        archiver_.setReport(-1, "");
        archiver_.setWaiting({});
    }
    // The waiting callback holds this object's address, so a copy would not be the one it reads
    // into.
    ArchiverReport(const ArchiverReport&) = delete;
    ArchiverReport& operator=(const ArchiverReport&) = delete;

private:
    // Lines "FILES TOTAL-FILES BYTES TOTAL-BYTES"; the last whole one counts.
    void readLines()
    {
        // A read may end in the middle of a line. From "1 9 10 90\n2 9 20 90\n3 9" the line "2 9
        // 20 90" is reported and "3 9" stays in the buffer for the next read.
        buffer_ += pipe_.read();
        const std::size_t end = buffer_.rfind('\n');
        if (end == std::string::npos) return;
        const std::string whole = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        const std::size_t start = whole.rfind('\n');
        const std::string line = start == std::string::npos ? whole : whole.substr(start + 1);
        unsigned long long files = 0, total = 0, bytes = 0, totalBytes = 0;
        // A line that does not start with four numbers is dropped without a progress call.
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
    // Only the last dot counts: "A.B.PRJ" becomes "A.B.zip".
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
    // The option goes in untrimmed, so an empty one leaves two blanks here, while
    // ArchiverArguments leaves it out altogether.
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

PackResult PackList(const std::vector<std::string>& entries, std::string_view projectFile, std::string_view directory,
                    const PackOptions& options, TExec& archiver, const PackHooks& hooks)
{
    const std::string archiveName = ArchiveName(projectFile);
    const std::string archive = ArchivePath(directory, archiveName);
    // Both names are checked before the confirmation is asked, and the directory first, so that a
    // bad directory is reported as itself and not as part of the archive's path.
    if (!dos::isValidPath(directory)) throw ERefusedName(std::string(directory), true);
    if (!dos::isValidPath(archive) || !LandsDirectlyInDirectory(archive)) throw ERefusedName(archive, false);
    if (!hooks.confirm(ZipConfirmation(directory, archiveName))) return PackResult::Declined;
    if (hooks.working) hooks.working();

    const std::string programDir = exec::programDirectoryDos();
    if (!ArchiverPresent(programDir)) {
        fail(hooks, {LoadStr(1009), {}, 1000});
        return PackResult::Failed;
    }
    // Whatever does not start with "-" would be taken for the archive itself.
    const std::string option = optionOf(options.compression);
    // An empty option passes, because ArchiverArguments adds no element for it.
    if (!option.empty() && option.front() != '-') {
        fail(hooks, {"The archiver option " + option + " (ZipCompression in PELBURY.INI) is not an option.", {}, {}});
        return PackResult::Failed;
    }

    StagingRun run(programDir, options.layout);
    // Must come before stage: it sets the common folder that stagedName builds on when folders are
    // kept, and it raises ERefusedName while nothing has been copied.
    run.check(entries);
    const bool recursive = options.layout.keepFolders;
    const std::string commandLine = ZipCommandLine(programDir, options.compression, archive, run.pattern(), recursive);
    if (commandLine.size() > kPathCapacity) {
        // The old platform would have cut it, naming another archive or other files.
        fail(hooks, {LoadStr(1023),
                     "the archiver's command line would be longer than " + std::to_string(kPathCapacity)
                         + " characters: " + commandLine,
                     {}});
        return PackResult::Failed;
    }
    if (hooks.staging) hooks.staging();
    PackProgress progress{PackProgress::Staging, 0, entries.size(), 0, 0};
    std::function<void(std::int64_t)> onStaged;
    if (hooks.progress) {
        progress.totalBytes = TotalSize(entries);
        hooks.progress(progress);
        // Called on this thread, once for each entry staged, a repeated name included, so files
        // reaches entries.size(). It refers to local variables and is used only during stage.
        onStaged = [&](std::int64_t bytes) {
            ++progress.files;
            progress.bytes += bytes;
            hooks.progress(progress);
        };
    }
    // What the archive must hold: what this run staged, as it staged it.
    const std::vector<StagedFile> staged = run.stage(entries, onStaged, hooks.waiting);

    RemoveAbandonedArchiverFiles(archive);
    // Set up before the archiver runs, since renewed, reject and accept below all judge what that
    // run did to this path.
    KeptArchive kept(archive);
    archiver.setShow(options.minimized ? TExec::Minimized : TExec::Normal);
    archiver.setProgName(commandLine);
    archiver.setProgParams("");
    archiver.setArguments(ArchiverArguments(programDir, options.compression, archive, run.pattern(), recursive));
    // Needs a name: a temporary would be destroyed, and its pipe and callback taken back, before
    // Execute starts.
    const ArchiverReport report(archiver, hooks.progress);
    archiver.Execute();
    if (archiver.returncode() == 1) {
        const auto code = static_cast<std::uint16_t>(archiver.reasoncode());
        // The code picks the message: 21 and below show 1023, 22 and above show 1009.
        fail(hooks, {LoadStr(code <= 21 ? 1023 : 1009), archiver.message() + ": " + commandLine, code});
        return PackResult::Failed;
    }
    if (!kept.renewed()) {
        // The archiver ran but made no archive: say so rather than pass it as done.
        fail(hooks, {"Cannot create file " + archive, {}, {}});
        return PackResult::Failed;
    }
    // Compared with the list stage returned, so a file missing from the archive counts as a
    // problem even if the archiver reported no failure.
    if (const std::string problem = ArchiveProblem(archive, staged); !problem.empty()) {
        // Rejected before the hook is called, so the archive is already dealt with when the
        // failure is shown.
        kept.reject();
        fail(hooks, {"The archive " + archive + " does not hold the backup list: " + problem + ".", {}, {}});
        return PackResult::Failed;
    }
    // Reached only when the archive is new and matches the staged list; no failing path accepts
    // it.
    kept.accept();
    return PackResult::Packed;
}

} // namespace backup
