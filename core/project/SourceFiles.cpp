#include "core/project/SourceFiles.h"

#include "core/helpers/Helpers.h"

#include <algorithm>
#include <system_error>

namespace {

constexpr std::int64_t kReadBlock = 64 * 1024;
// Starting a thread costs about as much as reading a few small files: one
// more works once this many wait for each.
constexpr std::size_t kSourcesPerThread = 16;
constexpr unsigned kMostThreads = 8;

// The rest of the file; false when a read fails. The first read asks for one
// byte more than the file had, to see its end at once.
bool readRest(dos::File& file, std::string& text)
{
    std::int64_t want = std::max<std::int64_t>(file.sizeWhenOpened() + 1, 1);
    for (;;) {
        const std::size_t have = text.size();
        text.resize(have + std::size_t(want));
        const std::int64_t got = file.read(text.data() + have, want);
        if (got < 0) return false;
        text.resize(have + std::size_t(got));
        if (got < want) return true;
        want = kReadBlock;
    }
}

std::optional<SourceFacts> readFacts(const dos::Located& where, bool startsInUses)
{
    dos::File file;
    if (!where.exists || file.open(where, dos::File::Read) != dos::Ok) return std::nullopt;
    std::string text;
    if (!readRest(file, text)) return std::nullopt;
    file.close();
    return ReadPascalSource(text, startsInUses);
}

} // namespace

std::string ReadSourceText(const std::string& path, const std::function<void()>& opened)
{
    dos::File file;
    if (const int rc = file.open(path, dos::File::Read); rc != dos::Ok)
        throw EFOpenError("Cannot open file " + path + ": " + dos::errorMessage(rc));
    if (opened) opened();
    std::string text;
    if (!readRest(file, text))
        throw EFReadError("Error reading file " + path + ": " + dos::errorMessage(file.lastError()));
    return text;
}

std::string ReadTextOrNothing(const std::string& path)
{
    try {
        return ReadSourceText(path);
    } catch (const EStreamError&) {
        return {};
    }
}

SourceQueue::~SourceQueue()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queuedMore_.notify_all();
    for (auto& w : workers_) w.join();
}

void SourceQueue::add(const std::string& path, bool startsInUses)
{
    unpublished_.push_back({path, startsInUses, dos::locate(path)});
    if (unpublished_.size() < kSourcesPerThread) return;
    // A worker holding the lock may have been put aside by the system: the
    // sources wait for the next time rather than the caller for it.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock) publish(lock);
}

void SourceQueue::publish(std::unique_lock<std::mutex>& lock)
{
    for (auto& source : unpublished_) jobs_.emplace_back(std::move(source));
    published_ += unpublished_.size();
    unpublished_.clear();
    // Each thread at work has a few sources waiting for it at least, or
    // waking it costs more than the reading.
    const std::size_t waiting = published_ - claimed_, working = workers_.size() - idle_ + 1;
    if (waiting <= kSourcesPerThread * working) return;
    if (idle_ > 0) {
        lock.unlock();
        queuedMore_.notify_one();
        return;
    }
    lock.unlock();
    if (workers_.size() + 1 >= std::min(dos::usableProcessors(), kMostThreads)) return;
    try {
        workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // The threads there are read the rest.
    }
}

void SourceQueue::read(Job& job)
{
    job.facts = readFacts(job.source.where, job.source.startsInUses);
    job.done = true;
    // Seen by take(), or take() sees that the job is done before it waits.
    if (takerWaits_) {
        const std::lock_guard lock(mutex_);
        jobDone_.notify_one();
    }
}

void SourceQueue::work()
{
    // A few at a time, so that the threads meet at the lock less often.
    constexpr std::size_t kClaimed = 4;
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!stopping_ && claimed_ == published_) {
            ++idle_;
            queuedMore_.wait(lock);
            --idle_;
        }
        if (stopping_) return;
        Job* mine[kClaimed];
        const std::size_t n = std::min(kClaimed, published_ - claimed_);
        for (std::size_t i = 0; i < n; ++i) mine[i] = &jobs_[claimed_++];
        lock.unlock();
        for (std::size_t i = 0; i < n; ++i) read(*mine[i]);
        lock.lock();
    }
}

SourceQueue::Read SourceQueue::take()
{
    if (taken_ == published_) {
        std::unique_lock lock(mutex_);
        publish(lock);
    }
    // Only this thread publishes, so it finds its job without the lock.
    Job& job = jobs_[taken_++];
    if (!job.done) {
        // Sources not yet started on are read here, in order, while this one
        // is not read yet: the caller waits only while every source is taken.
        std::unique_lock lock(mutex_);
        while (!job.done) {
            if (claimed_ < published_) {
                Job& next = jobs_[claimed_++];
                lock.unlock();
                read(next);
                lock.lock();
                continue;
            }
            takerWaits_ = true;
            if (!job.done) jobDone_.wait(lock);
            takerWaits_ = false;
        }
    }
    return {job.source.path, job.facts};
}
