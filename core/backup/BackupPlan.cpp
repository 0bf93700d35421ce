// A dry run of the backup job: the checks of the copy run and of the
// packing, in their order and with their failures, and what each file would
// come to; it reads the sources and the destination and writes nothing.
#include "core/backup/BackupJob.h"

#include "core/backup/Staging.h"
#include "platform/dos/dos.h"
#include "platform/exec/exec.h"

#include <sys/stat.h>

#include <algorithm>

namespace backup {
namespace {

// The run opens each source as it copies it: one that is not there, or no
// plain file, fails it as it would fail the run.
void requireSource(const std::string& entry)
{
    struct stat st {};
    const dos::Located at = dos::locate(entry);
    if (!at.exists || ::stat(at.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError("Cannot open file " + entry);
}

} // namespace

void BackupJob::planCopy(BackupOutcome& outcome, const TakenEntries& taken, const std::string& directory) const
{
    CheckDestination(directory);
    const std::vector<std::string>& entries = taken.files();
    const Landings landings(directory, entries, order_.layout);
    const std::vector<char> unchanged = order_.update ? UpToDateFlags(entries, landings) : std::vector<char>();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& entry = entries[i];
        const Landing landing = landings.of(entry);
        const Landings::There there = landings.there(landing);
        if (!landing.lands || there == Landings::Directory) throw EFCreateError("Cannot create file " + landing.name);
        requireSource(entry);
        // An update passes by what is up to date, and replaces the rest.
        if (order_.update && unchanged[i]) {
            ++outcome.upToDate;
            continue;
        }
        Planned::Action action = Planned::Copy;
        if (there == Landings::File)
            action = order_.overwrite || order_.update ? Planned::Replace : Planned::AlreadyThere;
        if (action == Planned::AlreadyThere) outcome.leftAlone.push_back(landing.name);
        outcome.planned.push_back({action, entry, landing.name});
    }
}

void BackupJob::planPack(BackupOutcome& outcome, const TakenEntries& taken, const std::string& dated) const
{
    const std::string archiveName = dated.empty() ? ArchiveName(order_.projectFile) : dated;
    CheckZipDestination(order_.directory, archiveName);
    if (!hooks_.pack.confirm(ZipConfirmation(order_.directory, archiveName))) {
        outcome.ending = BackupOutcome::Declined;
        return;
    }
    const auto failed = [&](const PackFailure& f) {
        outcome.ending = BackupOutcome::Failed;
        outcome.failure = RunFailure{RunFailure::Packing, f.message, f.detail, f.code, nullptr};
        if (hooks_.pack.failed) hooks_.pack.failed(f);
    };
    const std::string archive = ArchivePath(order_.directory, archiveName);
    const std::string programDir = exec::programDirectoryDos();
    const std::vector<std::string>& packed = taken.files();
    if (const auto problem = ArchiverProblem(programDir, order_.compression, packed, archive)) return failed(*problem);
    const std::string staging = ProspectiveRunDirectory(programDir);
    const std::string common = CheckStagedNames(packed, staging, order_.layout);
    const std::string commandLine =
        ZipCommandLine(programDir, order_.compression, archive, staging + "\\*.*", order_.layout.keepFolders);
    if (const auto problem = CommandLineProblem(commandLine)) return failed(*problem);
    for (const std::string& entry : packed) {
        requireSource(entry);
        // Named in the archive as unzip names it.
        std::string member = StagedName(staging, entry, order_.layout, common).substr(staging.size() + 1);
        std::replace(member.begin(), member.end(), '\\', '/');
        outcome.planned.push_back({Planned::Pack, entry, member});
    }
    outcome.planned.push_back(
        {dos::fileExists(archive) ? Planned::ReplaceArchive : Planned::MakeArchive, std::string(), archive});
}

} // namespace backup
