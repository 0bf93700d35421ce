// Source files read whole: the project file on the caller's thread, its
// failures raised, and the many sources of a complete list on several
// threads while the caller takes in what the ones before them said, which
// is where building that list spends its time.
#pragma once

#include "core/project/PascalSource.h"
#include "platform/dos/dos.h"
#include "platform/workers/workers.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>

// The bytes of the file. `opened` runs once it is open, before the first
// read. Throws EFOpenError or EFReadError naming the file, which is closed.
std::string ReadSourceText(const std::string& path, const std::function<void()>& opened = {});
// The bytes of a file that, when it cannot be read, says nothing.
std::string ReadTextOrNothing(const std::string& path);

// Sources read in the order they are queued, by as many threads as the
// length of the queue is worth, the caller's own among them.
class SourceQueue {
public:
    SourceQueue();
    SourceQueue(const SourceQueue&) = delete;
    SourceQueue& operator=(const SourceQueue&) = delete;

    // Looks the DOS path up on the caller's thread, as lookups must be, and
    // queues it; `startsInUses` as for ReadPascalSource.
    void add(const std::string& path, bool startsInUses);
    // True when every queued source has been taken.
    bool empty() const { return reading_.empty(); }

    struct Read {
        const std::string& path;
        const std::optional<SourceFacts>& facts;   // nothing for a source that cannot be read
    };
    // The next source in the order queued, once it is read; while it is not,
    // this thread reads the sources no other has begun. What it says stays
    // in the queue, to be given back to the threads that made it only once
    // they have ended: freeing it on this thread meanwhile would make them
    // wait for each other.
    Read take();

private:
    struct Source {
        std::string path;
        std::optional<SourceFacts> facts;
    };
    std::deque<std::string> queued_;   // the paths not taken yet
    std::deque<Source> taken_;
    // Last, so that its workers end before what they made is freed.
    workers::OrderedPool<std::optional<SourceFacts>> reading_;
};
