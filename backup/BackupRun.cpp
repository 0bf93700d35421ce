#include "backup/BackupRun.h"

#include "backup/CopyAhead.h"
#include "platform/dos/dos.h"

namespace backup {


std::string DestinationName(std::string_view directory, std::string_view entry)
{
    return dos::upper(AddBackslash(directory) + dos::fileNamePart(entry));
}

bool LandsDirectlyInDirectory(std::string_view name)
{
    const std::string part = dos::fileNamePart(name);
    return !part.empty() && part != "." && part != ".." && name.size() <= kPathCapacity && dos::isValidPath(part);
}

std::int64_t TotalSize(const std::vector<std::string>& entries)
{
    return TotalSizeByName(entries);
}

std::int64_t DriveFree(char letter)
{
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return -1;
    return dos::diskFree(letter - 'A' + 1);
}

int MeterValue(std::size_t copiedBefore, std::size_t count)
{
    if (count == 0) return 0;
    if (count <= 100) return static_cast<int>((100 / count) * (copiedBefore + 1));
    return static_cast<int>((copiedBefore + 1) * 100 / count);
}

CopyRunResult RunCopy(const std::vector<std::string>& entries, const std::string& directory, bool overwrite,
                      const CopyRunHooks& hooks, const Layout& layout)
{
    CopyRunResult result;
    RunCopy(entries, directory, overwrite, hooks, result, layout);
    return result;
}

void RunCopy(const std::vector<std::string>& entries, const std::string& directory, bool overwrite,
             const CopyRunHooks& hooks, CopyRunResult& result, const Layout& layout)
{
    result = {};
    if (!dos::isValidPath(directory)) throw ERefusedName(directory, true);
    dos::removeAbandoned(directory);
    // The directories are looked at as they were when the run began; the
    // files the run makes join the cache as they are made. A destination
    // made by someone else since is still found: a new file is named only
    // where no file is, and the question is asked when one turned up.
    dos::ReadBatch batch;
    const auto mayReplace = [&](const std::string& destination) {
        const bool yes = hooks.overwrite && hooks.overwrite(destination);
        if (yes) batch.recheck();   // the question waited for the user
        else result.skipped.push_back(destination);
        return yes;
    };
    // The next files are copied ahead while the run goes through the list;
    // each copy takes its name only when the run reaches it.
    const std::string common = layout.keepFolders ? CommonFolder(entries) : std::string();
    const auto destinationOf = [&](const std::string& entry) {
        return layout.keepFolders ? KeptDestination(directory, entry, common) : DestinationName(directory, entry);
    };
    const auto lands = [&](const std::string& destination) {
        return layout.keepFolders ? LandsInDirectory(destination, directory) && destination.size() <= kPathCapacity
                                  : LandsDirectlyInDirectory(destination);
    };
    CopyAhead ahead(CopyWorkers(), kCopiesAhead);
    const auto feed = [&] {
        for (std::size_t i = ahead.added(); i < entries.size(); ++i) {
            const std::string destination = destinationOf(entries[i]);
            // A folder is made before its first copy is prepared there; one
            // that cannot be made stops the run when it reaches that file.
            const bool wanted = lands(destination)
                                && (!layout.keepFolders
                                    || dos::makeDirectories(RemoveBackslash(dos::directoryPart(destination))) == dos::Ok);
            CopyJob job = wanted ? LocateCopy(entries[i], destination) : CopyJob{};
            job.keepDate = layout.keepDates;
            if (!ahead.add(std::move(job), wanted)) break;
        }
    };
    for (const std::string& source : entries) {
        feed();
        const std::string destination = destinationOf(source);
        if (hooks.showing) hooks.showing(MeterValue(result.copied, entries.size()), source, destination);
        bool fresh = false;   // no file of that name was there
        if (!overwrite) {
            const auto existing = dos::stat(destination);
            if (existing && !(existing->attr & dos::faDirectory) && !mayReplace(destination)) {
                ahead.skip();
                continue;
            }
            fresh = !existing;
        }
        if (hooks.aborted && hooks.aborted()) {
            result.aborted = true;
            return;
        }
        if (!lands(destination) || (layout.keepFolders && !dos::directoryExists(dos::directoryPart(destination))))
            throw EFCreateError("Cannot create file " + destination);
        auto [job, copy] = ahead.take(hooks.waiting);
        if (!CommitCopy(job, copy, !fresh)) {
            batch.recheck();   // a file of that name turned up meanwhile
            if (!mayReplace(destination)) continue;
            copy = PrepareCopy(job);
            CommitCopy(job, copy, true);
        }
        ++result.copied;
        if (hooks.copied) hooks.copied(destination, copy.size());
    }
}

} // namespace backup
