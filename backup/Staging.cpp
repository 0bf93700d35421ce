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

StagingRun::StagingRun(std::string_view programDir)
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
    return directory() + "\\" + dos::fileNamePart(entry);
}

void StagingRun::check(const std::vector<std::string>& entries) const
{
    for (const std::string& entry : entries) {
        const std::string staged = stagedName(entry);
        if (!dos::isValidPath(staged) || !LandsDirectlyInDirectory(staged)) throw ERefusedName(staged, false);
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
            if (!ahead.add(LocateCopy(next, stagedName(next)))) break;
        }
        auto [job, copy] = ahead.take(waiting);
        const std::int64_t bytes = copy.size();
        CommitCopy(job, std::move(copy), true);
        if (staged) staged(bytes);
    }
}

std::vector<StagedFile> StagingRun::staged() const
{
    std::vector<StagedFile> files;
    for (const dos::SearchRec& r : dos::findAll(pattern(), dos::faHidden | dos::faReadOnly | dos::faArchive))
        files.push_back({r.name, r.size});
    return files;
}

} // namespace backup
