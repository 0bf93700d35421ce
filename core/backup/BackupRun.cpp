#include "core/backup/BackupRun.h"

#include "core/backup/CopyAhead.h"
#include "core/backup/Staging.h"
#include "core/backup/StopSignals.h"
#include "platform/dos/dos.h"
#include "platform/exec/exec.h"
#include "platform/workers/workers.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <stdexcept>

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

Landings::Landings(const std::string& directory, const std::vector<std::string>& entries, const Layout& layout)
    : directory_(directory), keepFolders_(layout.keepFolders)
{
    if (!keepFolders_) return;
    common_ = CommonFolder(entries);
    host_ = dos::locate(directory).host;
}

Landing Landings::of(const std::string& entry) const
{
    if (!keepFolders_) {
        Landing l{DestinationName(directory_, entry), {}, false};
        l.lands = LandsDirectlyInDirectory(l.name);
        return l;
    }
    Landing l{KeptDestination(directory_, entry, common_), {}, false};
    l.lands = LandsInDirectory(l.name, directory_) && l.name.size() <= kPathCapacity && !host_.empty();
    l.at = {true, host_ + "/" + KeptPath(entry, common_, '/'), false, false};
    return l;
}

bool Landings::makeFolder(const Landing& l) const
{
    if (!keepFolders_) return true;
    const std::string below = l.at.host.substr(host_.size() + 1);
    const std::size_t cut = below.rfind('/');
    return cut == std::string::npos || dos::makeSpelledDirectories(host_, below.substr(0, cut)) == dos::Ok;
}

bool Landings::folderExists(const Landing& l) const
{
    struct stat st {};
    return !keepFolders_
           || (::stat(l.at.host.substr(0, l.at.host.rfind('/')).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

Landings::There Landings::there(const Landing& l) const
{
    if (!keepFolders_) {
        const auto existing = dos::stat(l.name);
        return !existing ? Nothing : (existing->attr & dos::faDirectory) ? Directory : File;
    }
    struct stat st {};
    if (::stat(l.at.host.c_str(), &st) != 0) return Nothing;
    return S_ISDIR(st.st_mode) ? Directory : File;
}

CopyJob Landings::job(const std::string& entry, const Landing& l) const
{
    if (!keepFolders_) return LocateCopy(entry, l.name);
    CopyJob job{entry, l.name, dos::locate(entry, true), l.at};
    job.to.exists = there(l) != Nothing;
    job.to.parentExists = true;
    return job;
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

void CheckDestination(std::string_view directory)
{
    // Room for a backslash and a name of one character.
    const std::size_t used = directory.size() + (directory.ends_with('\\') ? 0 : 1);
    if (!dos::isValidPath(directory) || used + 1 > kPathCapacity) throw ERefusedName(std::string(directory), true);
}

CopyRunResult RunCopy(const TakenEntries& taken, const std::string& directory, bool overwrite,
                      const CopyRunHooks& hooks, const Layout& layout, bool update)
{
    CopyRunResult result;
    RunCopy(taken, directory, overwrite, hooks, result, layout, update);
    return result;
}

namespace {

// The run's own directory for its journal, when the staging root can hold
// one; a copy run goes on without (what it leaves if it dies is then left
// for good, never removed as a guess).
std::unique_ptr<RunDirectory> journalFor(const CopyRunHooks& hooks)
{
    try {
        return std::make_unique<RunDirectory>(exec::programDirectoryDos(), hooks.notice);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

// A host path as a directory handle and the name in it.
struct HostName {
    int dir = -1;
    std::string name;
};
HostName hostName(const std::string& host, dos::DirectoryHandles& dirs)
{
    const std::size_t cut = host.rfind('/');
    if (cut == std::string::npos) return {};
    return {dirs.of(host.substr(0, cut)), host.substr(cut + 1)};
}

// The destination is a file of the source's size and modification time.
bool upToDate(const HostName& source, const HostName& dest)
{
    struct stat from {}, to {};
    return source.dir >= 0 && dest.dir >= 0 && ::fstatat(source.dir, source.name.c_str(), &from, 0) == 0
           && ::fstatat(dest.dir, dest.name.c_str(), &to, 0) == 0 && S_ISREG(to.st_mode) && from.st_size == to.st_size
           && from.st_mtim.tv_sec == to.st_mtim.tv_sec && from.st_mtim.tv_nsec == to.st_mtim.tv_nsec;
}

} // namespace

std::vector<char> UpToDateFlags(const std::vector<std::string>& entries, const Landings& landings)
{
    dos::DirectoryHandles dirs;
    std::vector<std::pair<HostName, HostName>> names(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Landing landing = landings.of(entries[i]);
        if (!landing.lands) continue;
        const std::string to = landing.at.host.empty() ? dos::locate(landing.name, true).host : landing.at.host;
        names[i] = {hostName(dos::locate(entries[i], true).host, dirs), hostName(to, dirs)};
    }
    std::vector<char> current(entries.size(), 0);
    workers::inShares(entries.size(), 256, 8, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) current[i] = upToDate(names[i].first, names[i].second);
    });
    return current;
}

void RunCopy(const TakenEntries& taken, const std::string& directory, bool overwrite,
             const CopyRunHooks& hooks, CopyRunResult& result, const Layout& layout, bool update)
{
    result = {};
    overwrite = overwrite || update;
    CheckDestination(directory);
    const std::unique_ptr<RunDirectory> journal = journalFor(hooks);
    const std::vector<std::string>& entries = taken.files();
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
    const auto stopping = [&] { return StopRequested() || (hooks.aborted && hooks.aborted()); };
    // The next files are copied ahead while the run goes through the list;
    // each copy takes its name only when the run reaches it.
    const Landings landings(directory, entries, layout);
    CopyAhead ahead(CopyWorkers(), kCopiesAhead);
    // Which files an update leaves alone: none of them is added to the
    // copies made ahead.
    const std::vector<char> unchanged = update ? UpToDateFlags(entries, landings) : std::vector<char>();
    const auto current = [&](std::size_t i) { return update && unchanged[i]; };
    std::size_t fed = 0;
    const auto feed = [&] {
        for (; fed < entries.size() && !ahead.full(); ++fed) {
            if (current(fed)) continue;
            const Landing landing = landings.of(entries[fed]);
            // A folder is made before its first copy is prepared there; one
            // that cannot be made stops the run when it reaches that file.
            const bool wanted = landing.lands && landings.makeFolder(landing);
            CopyJob job = wanted ? landings.job(entries[fed], landing) : CopyJob{};
            job.keepDate = layout.keepDates || update;
            ahead.add(std::move(job), wanted);
        }
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& source = entries[i];
        feed();
        const Landing landing = landings.of(source);
        const std::string& destination = landing.name;
        if (hooks.showing) hooks.showing(MeterValue(result.copied + result.upToDate, entries.size()), source, destination);
        if (current(i)) {
            if (stopping()) {
                result.aborted = true;
                return;
            }
            ++result.upToDate;
            continue;
        }
        bool fresh = false;   // no file of that name was there
        if (!overwrite) {
            const Landings::There there = landings.there(landing);
            if (there == Landings::File && !mayReplace(destination)) {
                ahead.skip();
                continue;
            }
            fresh = there == Landings::Nothing;
        }
        if (stopping()) {
            result.aborted = true;
            return;
        }
        if (!landing.lands || !landings.folderExists(landing)) throw EFCreateError("Cannot create file " + destination);
        auto [job, copy] = ahead.take(hooks.waiting);
        // A stop that came while the copy was made: it is dropped unnamed.
        if (StopRequested()) {
            result.aborted = true;
            return;
        }
        if (!CommitCopy(job, copy, !fresh)) {
            batch.recheck();   // a file of that name turned up meanwhile
            if (!mayReplace(destination)) continue;
            copy = PrepareCopy(job);
            CommitCopy(job, copy, true);
        }
        ++result.copied;
        if (hooks.copied) hooks.copied(destination, copy.size());
        if (copy.changed()) result.changed.push_back(source);
    }
}

} // namespace backup
