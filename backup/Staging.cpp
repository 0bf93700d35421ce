#include "backup/Staging.h"

#include "backup/BackupRun.h"
#include "backup/CopyAhead.h"
#include "components/Helpers.h"
#include "platform/profile/profile.h"

#include <stdexcept>

namespace backup {

std::string StagingDirectory(std::string_view programDir)
{
    const std::string beside = std::string(programDir) + "\\temp";
    // An installed program's directory belongs to root: stage in the user's
    // cache directory instead, which the archiver reaches the same way.
    const auto here = dos::stat(dos::directoryExists(beside) ? beside : std::string(programDir));
    if (!here || !(here->attr & dos::faReadOnly)) return beside;
    return UserStagingDirectory();
}

std::string UserStagingDirectory()
{
    return RemoveBackslash(dos::fromHost(profile::cacheDirectory() + "/temp"));
}

StagingRun::StagingRun(std::string_view programDir, const Layout& layout) : layout_(layout)
{
    const std::string root = StagingDirectory(programDir);
    if (!dos::directoryExists(root)) {
        const bool beside = root != UserStagingDirectory();
        const std::string dir = beside ? std::string(programDir) + "\\Temp" : root;
        // The user's cache directory may not be there yet either.
        if (const int rc = beside ? dos::makeDirectory(dir) : dos::makeDirectories(dir); rc != dos::Ok)
            throw std::runtime_error("Cannot create directory " + dir + ": " + dos::errorMessage(rc));
    }
    dos::removeAbandoned(root);
    if (const int rc = dir_.create(root); rc != dos::Ok)
        throw std::runtime_error("Cannot create directory in " + root + ": " + dos::errorMessage(rc));
}

std::string StagingRun::pattern() const
{
    return directory() + "\\*.*";
}

std::string StagingRun::stagedName(std::string_view entry) const
{
    if (layout_.keepFolders) return KeptDestination(directory(), entry, common_);
    return directory() + "\\" + dos::fileNamePart(entry);
}

void StagingRun::check(const std::vector<std::string>& entries)
{
    if (layout_.keepFolders) common_ = CommonFolder(entries);
    for (const std::string& entry : entries) {
        const std::string staged = stagedName(entry);
        const bool lands = layout_.keepFolders ? LandsInDirectory(staged, directory()) : LandsDirectlyInDirectory(staged);
        if (!dos::isValidPath(staged) || !lands) throw ERefusedName(staged, false);
    }
}

void StagingRun::stage(const std::vector<std::string>& entries, const std::function<void(std::int64_t bytes)>& staged,
                       const std::function<void()>& waiting) const
{
    // The next files are copied ahead; each copy is named in list order, so
    // that a later entry of the same name replaces an earlier one.
    CopyAhead ahead(CopyWorkers(), kCopiesAhead);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        while (ahead.added() < entries.size()) {
            const std::string& next = entries[ahead.added()];
            const std::string staged = stagedName(next);
            if (layout_.keepFolders) {
                const std::string folder = RemoveBackslash(dos::directoryPart(staged));
                if (const int rc = dos::makeDirectories(folder); rc != dos::Ok)
                    throw std::runtime_error("Cannot create directory " + folder + ": " + dos::errorMessage(rc));
            }
            CopyJob job = LocateCopy(next, staged);
            job.keepDate = layout_.keepDates;
            if (!ahead.add(std::move(job))) break;
        }
        auto [job, copy] = ahead.take(waiting);
        const std::int64_t bytes = copy.size();
        CommitCopy(job, std::move(copy), true);
        if (staged) staged(bytes);
    }
}

namespace {

// The files below `dir`, their paths below `prefix`, in name order.
void collect(const std::string& dir, const std::string& prefix, std::vector<StagedFile>& files)
{
    const auto mask = std::uint8_t(dos::faHidden | dos::faReadOnly | dos::faArchive | dos::faDirectory);
    for (const dos::SearchRec& r : dos::findAll(dir + "\\*.*", mask)) {
        if (r.attr & dos::faDirectory) collect(dir + "\\" + r.name, prefix + r.name + "/", files);
        else files.push_back({prefix + r.name, r.size});
    }
}

} // namespace

std::vector<StagedFile> StagingRun::staged() const
{
    std::vector<StagedFile> files;
    collect(directory(), "", files);
    return files;
}

} // namespace backup
