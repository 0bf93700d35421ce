// Source files read whole: the project file on the caller's thread, its
// failures raised, and the many sources of a complete list on several
// threads while the caller takes in what the ones before them said, which
// is where building that list spends its time.
#pragma once

#include "core/project/PascalSource.h"
#include "platform/dos/dos.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The bytes of the file. `opened` runs once it is open, before the first
// read. Throws EFOpenError or EFReadError naming the file, which is closed.
std::string ReadSourceText(const std::string& path, const std::function<void()>& opened = {});
// The bytes of a file that, when it cannot be read, says nothing.
std::string ReadTextOrNothing(const std::string& path);

// Sources read in the order they are queued, by as many threads as the
// length of the queue is worth, the caller's own among them.
class SourceQueue {
public:
    SourceQueue() = default;
    ~SourceQueue();
    SourceQueue(const SourceQueue&) = delete;
    SourceQueue& operator=(const SourceQueue&) = delete;

    // Looks the DOS path up on the caller's thread, as lookups must be, and
    // queues it; `startsInUses` as for ReadPascalSource.
    void add(const std::string& path, bool startsInUses);
    // True when every queued source has been taken.
    bool empty() const { return taken_ == published_ && unpublished_.empty(); }

    struct Read {
        const std::string& path;
        const std::optional<SourceFacts>& facts;   // nothing for a source that cannot be read
    };
    // The next source in the order queued, once it is read. What it says
    // stays in the queue, to be given back to the threads that made it only
    // once they have ended: freeing it on this thread meanwhile would make
    // them wait for each other.
    Read take();

private:
    struct Source {
        std::string path;
        bool startsInUses;
        dos::Located where;
    };
    struct Job {
        explicit Job(Source s) : source(std::move(s)) {}
        Source source;
        std::optional<SourceFacts> facts;
        std::atomic<bool> done{false};   // facts hold what the source says
    };
    // Hands the sources queued since the last time to the other threads;
    // `lock` holds the mutex.
    void publish(std::unique_lock<std::mutex>& lock);
    void read(Job& job);
    void work();

    // Queued by the caller's thread alone; the others see them only once
    // published, so that the caller seldom waits for the lock.
    std::vector<Source> unpublished_;
    // Published, and claimed by whoever reads them, under the lock; the
    // elements stay in place as more are published.
    std::deque<Job> jobs_;
    std::size_t published_ = 0, claimed_ = 0, taken_ = 0;
    std::size_t idle_ = 0;                  // workers waiting for sources
    std::atomic<bool> takerWaits_{false};   // take() waits for a worker
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable queuedMore_, jobDone_;
    std::vector<std::thread> workers_;
};
