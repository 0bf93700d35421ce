// Copies prepared ahead by a few workers while the run that needs them goes
// on, taken back strictly in the order they were added: the run names each
// copy when it reaches it, so what it asks, shows and does stays in list
// order, while the bytes of the next files are already on their way.
#pragma once

#include "core/backup/CopyEngine.h"
#include "platform/workers/workers.h"

#include <cstddef>
#include <functional>
#include <utility>

namespace backup {

class CopyAhead {
public:
    // At most `window` copies are under way or waiting to be taken.
    CopyAhead(unsigned workers, std::size_t window);
    // Waits for the copies under way; whatever was not taken is dropped and
    // leaves nothing behind.
    ~CopyAhead() = default;
    CopyAhead(const CopyAhead&) = delete;
    CopyAhead& operator=(const CopyAhead&) = delete;

    // Adds the next job while the window has room; false when it is full.
    // A job that is not `wanted` (it would be refused anyway) is not worked on.
    bool add(CopyJob job, bool wanted = true);
    bool full() const { return copies_.full(); }

    // The next job in order and its copy, once prepared; `waiting` is called
    // about every 50 ms meanwhile. Rethrows what preparing it raised.
    std::pair<CopyJob, PreparedCopy> take(const std::function<void()>& waiting = {});
    // The next job is not wanted after all: its copy, whenever done, is dropped.
    void skip();

private:
    workers::OrderedPool<std::pair<CopyJob, PreparedCopy>> copies_;
};

// How many workers a copy run uses: a few, never more than the processors
// this process may run on.
unsigned CopyWorkers();
// How far the copies made ahead may run before the run names them.
inline constexpr std::size_t kCopiesAhead = 16;

} // namespace backup
