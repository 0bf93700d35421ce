#include "backup/Staging.h"

#include "backup/BackupRun.h"
#include "backup/CopyAhead.h"
#include "components/Helpers.h"
#include "platform/profile/profile.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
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

namespace {

// Where one staged name lands: below the run's directory as DOS names it,
// and as the host names it, folders joined by '/'.
struct StagedTarget {
    std::string dos, host;
};

// The job that stages `entry` at `target` in the run's directory (host path
// `dir`). Nothing there is looked up: the directory is the run's own and
// holds no file of that name, or (`there`) the earlier copy under it.
CopyJob stagingJob(const StagingRun& run, const std::string& dir, const std::string& entry, const StagedTarget& target,
                   bool there, bool keepDate)
{
    CopyJob job{entry, run.directory() + "\\" + target.dos, dos::locate(entry, true),
                {true, dir + "/" + target.host, there, true}};
    job.keepDate = keepDate;
    return job;
}

// The copies of one staging, made and named by a few workers at once, each
// file by the worker that copied it, so that no copy waits for the one
// before it to be named. The owner of the lookups locates the sources ahead
// of the workers and names what must be looked for again.
class ParallelStaging {
public:
    ParallelStaging(const StagingRun& run, const std::string& dir, const std::vector<std::string>& entries,
                    const std::vector<StagedTarget>& targets, const std::vector<std::size_t>& targetOf,
                    const std::vector<char>& repeated, bool keepDates)
        : run_(run), dir_(dir), entries_(entries), targets_(targets), targetOf_(targetOf), repeated_(repeated),
          keepDates_(keepDates), jobs_(entries.size()), sizes_(entries.size(), 0)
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
            for (; i < end; ++i)
                if (!repeated_[i]) jobs_[i] = stagingJob(run_, dir_, entries_[i], targets_[targetOf_[i]], false, keepDates_);
            bool failing;
            {
                const std::lock_guard g(lock_);
                located_ = end;
                failing = failedAt_ != SIZE_MAX;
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
            if (!woken && waiting) waiting();
        }
        return {failedAt_, failure_};
    }
    // The size of entry i's copy, once run() is over.
    std::int64_t size(std::size_t i) const { return sizes_[i]; }

private:
    void work()
    {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock g(lock_);
                for (;;) {
                    while (next_ < located_ && repeated_[next_]) ++next_;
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
                CommitCopy(jobs_[i], copy, true);
                sizes_[i] = copy.size();
                const std::lock_guard g(lock_);
                named_.push_back(copy.size());
            } catch (...) {
                failed(i, std::current_exception());
            }
        }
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
                CommitCopy(jobs_[i], copy, true);
                sizes_[i] = copy.size();
                named.push_back(copy.size());
            } catch (...) {
                failed(i, std::current_exception());
            }
        }
        if (staged)
            for (const std::int64_t bytes : named) staged(bytes);
    }

    const StagingRun& run_;
    const std::string& dir_;
    const std::vector<std::string>& entries_;
    const std::vector<StagedTarget>& targets_;
    const std::vector<std::size_t>& targetOf_;
    const std::vector<char>& repeated_;   // an earlier entry has the same staged name
    const bool keepDates_;
    std::vector<CopyJob> jobs_;
    std::vector<std::int64_t> sizes_;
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
    // A name staged already (in any case, as the DOS layer finds it) is
    // copied again once the first copies are all named, over the earlier
    // copy (which keeps its name) and in list order, as it would have been
    // copied one by one.
    std::vector<StagedTarget> targets;
    std::vector<StagedFile> made;
    std::vector<std::size_t> targetOf(entries.size());
    std::vector<char> repeated(entries.size(), 0);
    {
        // Each folder is made here, before any copy, and spelled as the host
        // spells it once made.
        std::unordered_map<std::string, std::string> folders;
        const auto onHost = [&](const std::string& name) {
            const auto cut = name.rfind('\\');
            if (cut == std::string::npos) return name;
            auto [at, first] = folders.try_emplace(dos::upper(name.substr(0, cut)));
            if (first) {
                const std::string folder = directory() + "\\" + name.substr(0, cut);
                if (const int rc = dos::makeDirectories(folder); rc != dos::Ok)
                    throw std::runtime_error("Cannot create directory " + folder + ": " + dos::errorMessage(rc));
                at->second = dos::locate(folder).host.substr(dir.size() + 1);
            }
            return at->second + "/" + name.substr(cut + 1);
        };
        std::unordered_map<std::string, std::size_t> names;
        names.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string name = stagedName(entries[i]).substr(directory().size() + 1);
            const auto [at, first] = names.try_emplace(dos::upper(name), targets.size());
            if (first) targets.push_back({name, onHost(name)});
            repeated[i] = !first;
            targetOf[i] = at->second;
        }
    }
    ParallelStaging copies(*this, dir, entries, targets, targetOf, repeated, layout_.keepDates);
    const auto [failedAt, failure] = copies.run(staged, waiting);
    std::vector<std::int64_t> sizes(targets.size(), 0);
    for (std::size_t i = 0; i < entries.size() && i < failedAt; ++i) {
        if (!repeated[i]) {
            sizes[targetOf[i]] = copies.size(i);
            continue;
        }
        CopyJob job = stagingJob(*this, dir, entries[i], targets[targetOf[i]], true, layout_.keepDates);
        PreparedCopy copy = PrepareCopy(job);
        CommitCopy(job, copy, true);
        sizes[targetOf[i]] = copy.size();
        if (staged) staged(copy.size());
    }
    if (failure) std::rethrow_exception(failure);
    made.reserve(targets.size());
    for (std::size_t t = 0; t < targets.size(); ++t) made.push_back({std::move(targets[t].host), sizes[t]});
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
