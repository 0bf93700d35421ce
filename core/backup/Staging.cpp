#include "core/backup/Staging.h"

#include "core/backup/BackupRun.h"
#include "core/backup/CopyAhead.h"
#include "core/backup/StopSignals.h"
#include "core/helpers/Helpers.h"
#include "platform/profile/profile.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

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
        if (!dos::isValidPath(staged) || !lands) throw ERefusedName::listed(entry);
    }
}

namespace {

// The job that stages `entry` at host path `target`, a name in the run's
// directory that nothing has yet (DOS path `shown`, for messages).
CopyJob stagingJob(const std::string& entry, std::string shown, std::string target, bool keepDate)
{
    CopyJob job{entry, std::move(shown), dos::locate(entry, true), {true, std::move(target), false, true}};
    job.keepDate = keepDate;
    job.checksum = true;
    return job;
}

// The copies of one staging, made and named by a few workers at once, each
// file by the worker that copied it, so that no copy waits for the one
// before it to be named. The owner of the lookups locates the sources ahead
// of the workers and names what must be looked for again.
class ParallelStaging {
public:
    ParallelStaging(const std::vector<std::string>& entries, std::vector<std::string>& shown,
                    std::vector<std::string>& targets, bool keepDates)
        : entries_(entries), shown_(shown), targets_(targets), keepDates_(keepDates), jobs_(entries.size()),
          made_(entries.size())
    {
        // Counted before any starts: a worker with nothing to do ends at once.
        const unsigned n = CopyWorkers();
        active_ = n;
        for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
    }
    ~ParallelStaging()
    {
        {
            const std::lock_guard g(lock_);
            stop_ = true;
        }
        more_.notify_all();
        workers_.clear();
    }
    ParallelStaging(const ParallelStaging&) = delete;
    ParallelStaging& operator=(const ParallelStaging&) = delete;

    // Locates every entry, then waits for the workers, passing on each copy's
    // size as it is named and calling `waiting` about every 50 ms. The entry
    // that failed first in list order, if any, and what it raised.
    std::pair<std::size_t, std::exception_ptr> run(const std::function<void(std::int64_t)>& staged,
                                                   const std::function<void()>& waiting)
    {
        constexpr std::size_t step = 256;   // located at a time: one wake-up for many copies
        for (std::size_t i = 0; i < entries_.size();) {
            const std::size_t end = std::min(entries_.size(), i + step);
            // The names go to the jobs: a long list holds each once.
            for (; i < end; ++i)
                jobs_[i] = stagingJob(entries_[i], std::move(shown_[i]), std::move(targets_[i]), keepDates_);
            bool failing;
            {
                const std::lock_guard g(lock_);
                located_ = end;
                failing = failedAt_ != SIZE_MAX || stop_;
            }
            more_.notify_all();
            passOn(staged);
            if (failing) break;   // nothing past the failed entry is copied
        }
        for (;;) {
            std::unique_lock g(lock_);
            const bool woken = ended_.wait_for(g, std::chrono::milliseconds(50), [&] {
                return active_ == 0 || !lookups_.empty();
            });
            const bool over = active_ == 0 && lookups_.empty();
            g.unlock();
            passOn(staged);
            if (over) break;
            if (StopRequested()) stopNow();
            if (!woken && waiting) waiting();
        }
        return {failedAt_, failure_};
    }
    // What entry i's copy came to, once run() is over.
    struct Made {
        std::int64_t size = 0;
        std::uint32_t crc = 0;
        bool changed = false;
    };
    const Made& copy(std::size_t i) const { return made_[i]; }

private:
    void stopNow()
    {
        {
            const std::lock_guard g(lock_);
            stop_ = true;
        }
        more_.notify_all();
    }

    void work()
    {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock g(lock_);
                for (;;) {
                    if (stop_ || next_ >= entries_.size() || next_ > failedAt_) {
                        --active_;
                        ended_.notify_one();
                        return;
                    }
                    if (next_ < located_) break;
                    more_.wait(g);
                }
                i = next_++;
            }
            try {
                PreparedCopy copy = PrepareCopy(jobs_[i]);
                if (copy.needsLookup()) {
                    const std::lock_guard g(lock_);
                    lookups_.emplace_back(i, std::move(copy));
                    ended_.notify_one();
                    continue;
                }
                name(i, copy);
                const std::lock_guard g(lock_);
                named_.push_back(made_[i].size);
            } catch (...) {
                failed(i, std::current_exception());
            }
        }
    }

    // Gives entry i's copy its staged name; what else is there goes, as
    // the run's directory is its own.
    void name(std::size_t i, PreparedCopy& copy)
    {
        CommitCopy(jobs_[i], copy, true);
        made_[i] = {copy.size(), copy.crc(), copy.changed()};
    }

    void failed(std::size_t i, std::exception_ptr error)
    {
        const std::lock_guard g(lock_);
        if (i < failedAt_) {
            failedAt_ = i;
            failure_ = std::move(error);
        }
    }

    // On this thread: the sizes of the copies named since the last call, and
    // the copies whose source must be looked for again, named here.
    void passOn(const std::function<void(std::int64_t)>& staged)
    {
        std::vector<std::int64_t> named;
        std::vector<std::pair<std::size_t, PreparedCopy>> lookups;
        {
            const std::lock_guard g(lock_);
            named.swap(named_);
            lookups.swap(lookups_);
        }
        for (auto& [i, copy] : lookups) {
            try {
                name(i, copy);
                named.push_back(made_[i].size);
            } catch (...) {
                failed(i, std::current_exception());
            }
        }
        if (staged)
            for (const std::int64_t bytes : named) staged(bytes);
    }

    const std::vector<std::string>& entries_;
    std::vector<std::string>& shown_;
    std::vector<std::string>& targets_;
    const bool keepDates_;
    std::vector<CopyJob> jobs_;
    std::vector<Made> made_;
    std::mutex lock_;
    std::condition_variable more_, ended_;
    std::size_t located_ = 0, next_ = 0;
    unsigned active_ = 0;
    bool stop_ = false;
    std::vector<std::int64_t> named_;
    std::vector<std::pair<std::size_t, PreparedCopy>> lookups_;
    std::size_t failedAt_ = SIZE_MAX;
    std::exception_ptr failure_;
    std::vector<std::jthread> workers_;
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
    std::vector<std::string> names(entries.size()), shown(entries.size()), targets(entries.size());
    std::set<std::string> folders, taken;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        shown[i] = stagedName(entries[i]);
        names[i] = layout_.keepFolders ? KeptPath(entries[i], common_, '/') : dos::fileNamePart(entries[i]);
        targets[i] = dir + "/" + names[i];
        if (!taken.insert(layout_.keepFolders ? names[i] : dos::upper(names[i])).second)
            throw EFCreateError("Cannot create file " + shown[i] + ": another file of the list is staged there");
        const auto cut = names[i].rfind('/');
        if (cut == std::string::npos || !folders.insert(names[i].substr(0, cut)).second) continue;
        if (const int rc = dos::makeSpelledDirectories(dir, names[i].substr(0, cut)); rc != dos::Ok)
            throw std::runtime_error("Cannot create directory " + RemoveBackslash(dos::directoryPart(shown[i])) + ": "
                                     + dos::errorMessage(rc));
    }
    if (StopRequested()) throw RunStopped();
    ParallelStaging copies(entries, shown, targets, layout_.keepDates);
    const auto [failedAt, failure] = copies.run(staged, waiting);
    if (failure) std::rethrow_exception(failure);
    if (StopRequested()) throw RunStopped();
    std::vector<StagedFile> made;
    made.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& c = copies.copy(i);
        made.push_back({std::move(names[i]), c.size, c.crc, entries[i], c.changed});
    }
    std::sort(made.begin(), made.end(),
              [](const StagedFile& a, const StagedFile& b) { return dos::compareNoCase(a.name, b.name) < 0; });
    return made;
}

namespace {

// The files below `dir`, their paths below `prefix`, in name order.
void collect(const std::string& dir, const std::string& prefix, std::vector<StagedFile>& files)
{
    const auto mask = std::uint8_t(dos::faHidden | dos::faReadOnly | dos::faArchive | dos::faDirectory);
    for (const dos::SearchRec& r : dos::findAll(dir + "\\*.*", mask)) {
        if (r.attr & dos::faDirectory) collect(dir + "\\" + r.name, prefix + r.name + "/", files);
        else files.push_back({prefix + r.name, r.size, 0, {}, false});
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
