#include "core/backup/Staging.h"

#include "core/backup/BackupRun.h"
#include "core/backup/CopyAhead.h"
#include "core/backup/StopSignals.h"
#include "core/helpers/Helpers.h"
#include "platform/profile/profile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace backup {

bool InstalledProgramDirectory(std::string_view programDir)
{
    return dos::fileExists(std::string(programDir) + "\\" + kInstalledMarker);
}

std::string StagingDirectory(std::string_view programDir)
{
    // The package owns an installed program's directory, and root may write
    // it: a backup must leave nothing there, not even a Temp of its own.
    if (InstalledProgramDirectory(programDir)) return UserStagingDirectory();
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

RunDirectory::RunDirectory(std::string_view programDir, Notice notice)
    : root_(StagingDirectory(programDir)), notice_(std::move(notice))
{
    if (!dos::directoryExists(root_)) {
        const bool beside = root_ != UserStagingDirectory();
        const std::string dir = beside ? std::string(programDir) + "\\Temp" : root_;
        // The user's cache directory may not be there yet either.
        if (const int rc = beside ? dos::makeDirectory(dir) : dos::makeDirectories(dir); rc != dos::Ok)
            throw std::runtime_error("Cannot create directory " + dir + ": " + dos::errorMessage(rc));
    }
    named(dos::removeAbandoned(root_));
    if (const int rc = dir_.create(root_); rc != dos::Ok)
        throw std::runtime_error("Cannot create directory in " + root_ + ": " + dos::errorMessage(rc));
}

void RunDirectory::settleAbandoned(const dos::NameLock& held) const
{
    named(dos::removeAbandoned(root_, &held));
}

void RunDirectory::named(const std::vector<std::string>& foreign) const
{
    static std::mutex lock;
    static std::set<std::string> told;
    for (const std::string& folder : foreign) {
        {
            const std::lock_guard g(lock);
            if (!told.insert(folder).second) continue;
        }
        const std::string text = "Left alone in the staging directory, as nothing shows it is a backup's own: " + folder;
        if (notice_) notice_(text);
        else std::fprintf(stderr, "%s\n", text.c_str());
    }
}

StagingRun::StagingRun(std::string_view programDir, const Layout& layout, Notice notice)
    : run_(programDir, std::move(notice)), layout_(layout)
{
}

std::string StagingRun::pattern() const
{
    return directory() + "\\*.*";
}

namespace {

// A folder's share of a spread list, and the most folders: past a few, the
// folders' own cost is what grows.
constexpr std::size_t kPerFolder = 256;
constexpr std::size_t kMostFolders = 16;
// A share of a spread folder's deletes: no fewer files than this.
constexpr std::size_t kPerShare = 128;

} // namespace

unsigned StagingRun::folderOf(std::string_view fileName) const
{
    // FNV-1a of the name as the DOS layer folds it: the same folder for
    // every spelling, and about as many files in each.
    std::uint32_t h = 2166136261u;
    for (const char c : dos::upper(fileName)) h = (h ^ std::uint8_t(c)) * 16777619u;
    return h % folders_;
}

std::string StagingRun::stagedName(std::string_view entry) const
{
    if (layout_.keepFolders || !spread()) return StagedName(directory(), entry, layout_, common_);
    const std::string name = dos::fileNamePart(entry);
    return directory() + "\\" + std::to_string(folderOf(name)) + "\\" + name;
}

void StagingRun::check(const std::vector<std::string>& entries)
{
    // Judged as the files of the run's directory the archive names them as.
    common_ = CheckStagedNames(entries, directory(), layout_);
    if (!layout_.keepFolders) folders_ = unsigned(std::clamp<std::size_t>(entries.size() / kPerFolder, 1, kMostFolders));
}

std::string ProspectiveRunDirectory(std::string_view programDir)
{
    return StagingDirectory(programDir) + "\\" + dos::PrivateDirectory::firstName();
}

std::string StagedName(std::string_view directory, std::string_view entry, const Layout& layout,
                       std::string_view common)
{
    if (layout.keepFolders) return KeptDestination(directory, entry, common);
    return std::string(directory) + "\\" + dos::fileNamePart(entry);
}

std::string CheckStagedNames(const std::vector<std::string>& entries, std::string_view directory,
                             const Layout& layout)
{
    const std::string common = layout.keepFolders ? CommonFolder(entries) : std::string();
    for (const std::string& entry : entries) {
        const std::string staged = StagedName(directory, entry, layout, common);
        const bool lands = layout.keepFolders ? LandsInDirectory(staged, directory) : LandsDirectlyInDirectory(staged);
        if (!dos::isValidPath(staged) || !lands) throw ERefusedName::listed(entry);
    }
    return common;
}

namespace {

// The job that stages `entry` at host path `target`, a name in the run's
// directory that nothing has yet (DOS path `shown`, for messages).
CopyJob stagingJob(const std::string& entry, std::string shown, std::string target, bool keepDate)
{
    CopyJob job{entry, std::move(shown), dos::locate(entry, true), {true, std::move(target), false, true}};
    job.keepDate = keepDate;
    job.checksum = true;
    job.inPlace = true;
    return job;
}

// The first entry in list order whose staged name an entry before it has
// (with `exact` the same bytes, else the same letters in any case), in the
// order of the names; SIZE_MAX when none has.
std::size_t firstRepeated(const std::vector<std::string>& names, const std::vector<std::uint32_t>& order, bool exact)
{
    std::size_t first = SIZE_MAX;
    for (std::size_t k = 1; k < order.size(); ++k) {
        const std::string &a = names[order[k - 1]], &b = names[order[k]];
        if (exact ? a == b : dos::compareFolded(a, b) == 0) first = std::min<std::size_t>(first, order[k]);
    }
    return first;
}

// The copies of one staging, made and named by a few workers at once, each
// file by the worker that copied it, so that no copy waits for the one
// before it to be named. The owner of the lookups locates the sources ahead
// of the workers and names what must be looked for again. Only the copies
// on their way have a job: a long list costs its names and no more.
class ParallelStaging {
public:
    using JobFor = std::function<CopyJob(std::size_t entry)>;
    ParallelStaging(std::size_t entries, JobFor jobFor, unsigned workers)
        : jobFor_(std::move(jobFor)), jobs_(entries), made_(entries), copies_({workers, SIZE_MAX, 0, false})
    {
    }

    // Locates every entry and has it staged, passing on each copy's size as
    // it is named, in list order, and calling `waiting` about every 50 ms.
    // Raises what the first entry that failed in list order raised, or
    // RunStopped for a stop; nothing past the failed entry is copied.
    void run(const std::function<void(std::int64_t)>& staged, const std::function<void()>& waiting)
    {
        const auto stopping = [&] {
            if (StopRequested()) throw RunStopped();
            if (waiting) waiting();
        };
        constexpr std::size_t step = 256;     // located at a time, between looks at what is done
        constexpr std::size_t ahead = 4096;   // copies on their way at most
        for (std::size_t i = 0; i < jobs_.size();) {
            for (const std::size_t end = std::min(jobs_.size(), i + step); i < end; ++i) {
                jobs_[i] = std::make_unique<CopyJob>(jobFor_(i));
                copies_.add([this, i](unsigned) { return stage(i); });
            }
            if (StopRequested()) throw RunStopped();
            while (copies_.ready()) passOn(copies_.take(), staged);
            while (i - passed_ >= ahead) passOn(copies_.take(stopping), staged);
        }
        while (!copies_.empty()) {
            if (StopRequested()) throw RunStopped();
            passOn(copies_.take(stopping), staged);
        }
    }
    // What entry i's copy came to, once run() is over.
    struct Made {
        std::int64_t size = 0;
        std::uint32_t crc = 0;
        bool changed = false;
    };
    const Made& copy(std::size_t i) const { return made_[i]; }

private:
    // What a worker did with an entry.
    struct Staged {
        std::size_t entry;
        enum { Named, LookAgain, Skipped } kind;   // looked for again here; skipped after a failure or a stop
        PreparedCopy copy;
    };

    // On a worker: entry i copied and named, unless an entry before it failed.
    Staged stage(std::size_t i)
    {
        if (i > failedAt_ || StopRequested()) return {i, Staged::Skipped, {}};
        try {
            PreparedCopy copy = PrepareCopy(*jobs_[i]);
            if (copy.needsLookup()) return {i, Staged::LookAgain, std::move(copy)};
            CommitCopy(*jobs_[i], copy, true);
            return {i, Staged::Named, std::move(copy)};
        } catch (...) {
            for (std::size_t at = failedAt_; i < at && !failedAt_.compare_exchange_weak(at, i);) {
            }
            throw;
        }
    }

    // On this thread, in list order: a copy whose source must be looked for
    // again is named here; each one's size is passed on, and its job goes.
    void passOn(Staged s, const std::function<void(std::int64_t)>& staged)
    {
        ++passed_;
        if (s.kind == Staged::Skipped) return;
        if (s.kind == Staged::LookAgain) {
            try {
                CommitCopy(*jobs_[s.entry], s.copy, true);
            } catch (...) {
                failedAt_ = std::min<std::size_t>(failedAt_, s.entry);
                throw;
            }
        }
        jobs_[s.entry].reset();
        made_[s.entry] = {s.copy.size(), s.copy.crc(), s.copy.changed()};
        if (staged) staged(s.copy.size());
    }

    const JobFor jobFor_;
    std::vector<std::unique_ptr<CopyJob>> jobs_;
    std::vector<Made> made_;
    std::size_t passed_ = 0;   // results taken
    std::atomic<std::size_t> failedAt_{SIZE_MAX};
    // Last, so that its workers end before what they use.
    workers::OrderedPool<Staged> copies_;
};

} // namespace

std::vector<StagedFile> StagingRun::stage(const std::vector<std::string>& entries,
                                          const std::function<void(std::int64_t bytes)>& staged,
                                          const std::function<void()>& waiting) const
{
    const std::string dir = dos::locate(directory()).host;
    // Each entry's name below the run's directory as the host spells it;
    // each folder made here, before any copy, each as spelled: with folders
    // kept, two that differ only in case are two.
    std::vector<std::string> names(entries.size());
    std::set<std::string> folders;
    const auto below = [&](std::size_t i) {
        return spread() ? std::to_string(folderOf(names[i])) + "/" + names[i] : names[i];
    };
    for (std::size_t i = 0; i < entries.size(); ++i)
        names[i] = layout_.keepFolders ? KeptPath(entries[i], common_, '/') : dos::fileNamePart(entries[i]);
    // Once no two share a name, this is also the order of the names.
    const bool exact = layout_.keepFolders;
    const std::vector<std::uint32_t> order = NameOrder(
        names.size(), [&](std::size_t i) -> const std::string& { return names[i]; },
        [exact](const std::string& a, const std::string& b) {
            return exact ? dos::compareNoCase(a, b) : dos::compareFolded(a, b);
        });
    if (const std::size_t i = firstRepeated(names, order, exact); i != SIZE_MAX)
        throw EFCreateError("Cannot create file " + stagedName(entries[i]) + ": another file of the list is staged there");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string path = below(i);
        const auto cut = path.rfind('/');
        if (cut == std::string::npos || !folders.insert(path.substr(0, cut)).second) continue;
        if (const int rc = dos::makeSpelledDirectories(dir, path.substr(0, cut)); rc != dos::Ok)
            throw std::runtime_error("Cannot create directory "
                                     + RemoveBackslash(dos::directoryPart(stagedName(entries[i]))) + ": "
                                     + dos::errorMessage(rc));
    }
    if (StopRequested()) throw RunStopped();
    // Spread over folders, the copies wait for no one directory: as many
    // at once as there are processors.
    const unsigned workers = spread() ? workers::usableProcessors() : CopyWorkers();
    const bool keepDates = layout_.keepDates;
    ParallelStaging copies(
        entries.size(),
        [&](std::size_t i) { return stagingJob(entries[i], stagedName(entries[i]), dir + "/" + below(i), keepDates); },
        workers);
    copies.run(staged, waiting);
    if (StopRequested()) throw RunStopped();
    std::vector<StagedFile> made;
    made.reserve(entries.size());
    for (const std::uint32_t i : order) {
        const auto& c = copies.copy(i);
        const unsigned folder = spread() ? folderOf(names[i]) : 0;
        made.push_back({std::move(names[i]), c.size, c.crc, c.changed, folder, i});
    }
    return made;
}

namespace {

// The files below `dir`, their paths below `prefix` (those of its folders
// by their file names when `spread`), in name order; `folder` is the spread
// folder they are in.
void collect(const std::string& dir, const std::string& prefix, bool spread, std::vector<StagedFile>& files,
             unsigned folder = 0)
{
    const auto mask = std::uint8_t(dos::faHidden | dos::faReadOnly | dos::faArchive | dos::faDirectory);
    for (const dos::SearchRec& r : dos::findAll(dir + "\\*.*", mask)) {
        if (!(r.attr & dos::faDirectory)) files.push_back({prefix + r.name, r.size, 0, false, folder});
        else if (spread) collect(dir + "\\" + r.name, prefix, false, files, unsigned(std::stoul(r.name)));
        else collect(dir + "\\" + r.name, prefix + r.name + "/", false, files, folder);
    }
}

} // namespace

void StagingRun::removeStaged(const std::vector<StagedFile>& files) const
{
    const std::string dir = dos::locate(directory()).host;
    if (!spread()) {
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        // In one directory its lock is what waits past a few at once.
        workers::inShares(files.size(), 256, 4, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) ::unlinkat(fd, files[i].name.c_str(), 0);
        });
        ::close(fd);
        return;
    }
    // Each folder's files in a few shares, each share by a worker of its
    // own, at least one a folder whatever the processors: the unlinks of a
    // folder wait for each other only for its directory's lock, not while
    // the files' pages and blocks are given back, and an unlink that waits
    // for the disk leaves its processor to another. A folder goes once its
    // last share is done and nothing else is in it: removed one after
    // another at the end they would wait for each other.
    const int runFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (runFd < 0) return;
    std::vector<std::vector<const char*>> names(folders_);
    for (const StagedFile& f : files) names[f.folder % folders_].push_back(f.name.c_str());
    const unsigned workers = std::max(folders_, 2 * workers::usableProcessors());
    const unsigned shares = std::clamp<unsigned>((workers + folders_ - 1) / folders_, 1,
                                                 unsigned(std::max<std::size_t>(files.size() / folders_ / kPerShare, 1)));
    std::vector<std::atomic<unsigned>> left(folders_);
    for (auto& l : left) l = shares;
    const auto remove = [&](unsigned folder, unsigned share) {
        const std::string name = std::to_string(folder);
        if (const int fd = ::openat(runFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
            const std::vector<const char*>& mine = names[folder];
            const std::size_t from = mine.size() * share / shares, to = mine.size() * (share + 1) / shares;
            for (std::size_t i = from; i < to; ++i) ::unlinkat(fd, mine[i], 0);
            ::close(fd);
        }
        if (--left[folder] == 0) ::unlinkat(runFd, name.c_str(), AT_REMOVEDIR);
    };
    workers::OrderedPool<void> pool({std::min(workers, folders_ * shares) - 1, SIZE_MAX, 0, true});
    for (unsigned share = 0; share < shares; ++share)
        for (unsigned folder = 0; folder < folders_; ++folder)
            pool.add([&, folder, share](unsigned) { remove(folder, share); });
    while (!pool.empty()) pool.take();
    ::close(runFd);
}

std::vector<StagedFile> StagingRun::staged() const
{
    std::vector<StagedFile> files;
    collect(directory(), "", spread(), files);
    if (spread())
        std::sort(files.begin(), files.end(),
                  [](const StagedFile& a, const StagedFile& b) { return dos::compareNoCase(a.name, b.name) < 0; });
    return files;
}

} // namespace backup
