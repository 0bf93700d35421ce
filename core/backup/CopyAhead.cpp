#include "core/backup/CopyAhead.h"

#include "platform/dos/dos.h"

#include <algorithm>
#include <chrono>

namespace backup {

unsigned CopyWorkers()
{
    // Past four the disk or the memory bus is what waits, not a processor.
    return std::clamp(dos::usableProcessors(), 1u, 4u);
}

CopyAhead::CopyAhead(unsigned workers, std::size_t window) : window_(std::max<std::size_t>(window, 1))
{
    for (unsigned i = 0; i < std::max(workers, 1u); ++i) workers_.emplace_back([this] { work(); });
}

CopyAhead::~CopyAhead()
{
    {
        const std::lock_guard g(lock_);
        stop_ = true;
    }
    queued_.notify_all();
    workers_.clear();   // joins; a copy under way is finished, then dropped with its slot
}

bool CopyAhead::add(CopyJob job, bool wanted)
{
    bool wake = false;
    {
        const std::lock_guard g(lock_);
        if (slots_.size() >= window_) return false;
        Slot& s = slots_.emplace_back();
        s.job = std::move(job);
        s.wanted = wanted;
        ++added_;
        wake = idle_ > 0;
    }
    // A wake-up costs more than copying a small file: only for one asleep.
    if (wake) queued_.notify_one();
    return true;
}

void CopyAhead::work()
{
    for (;;) {
        Slot* slot = nullptr;
        {
            std::unique_lock g(lock_);
            ++idle_;
            queued_.wait(g, [&] { return stop_ || started_ < slots_.size(); });
            --idle_;
            if (stop_) return;
            slot = &slots_[started_++];
            if (!slot->wanted) {
                slot->done = true;
                if (taking_) prepared_.notify_one();
                continue;
            }
        }
        // Deque elements stay where they are while others come and go at the ends.
        PreparedCopy copy;
        std::exception_ptr error;
        try {
            copy = PrepareCopy(slot->job);
        } catch (...) {
            error = std::current_exception();
        }
        bool wake = false;
        {
            const std::lock_guard g(lock_);
            slot->copy = std::move(copy);
            slot->error = error;
            slot->done = true;
            wake = taking_;
        }
        if (wake) prepared_.notify_one();
    }
}

std::pair<CopyJob, PreparedCopy> CopyAhead::take(const std::function<void()>& waiting)
{
    std::unique_lock g(lock_);
    while (slots_.empty() || !slots_.front().done) {
        if (slots_.empty()) throw std::logic_error("CopyAhead::take: nothing added");
        taking_ = true;
        const bool woken = prepared_.wait_for(g, std::chrono::milliseconds(50)) == std::cv_status::no_timeout;
        taking_ = false;
        if (!woken && waiting) {
            g.unlock();
            waiting();
            g.lock();
        }
    }
    Slot slot = std::move(slots_.front());
    slots_.pop_front();
    --started_;
    g.unlock();
    if (slot.error) std::rethrow_exception(slot.error);
    return {std::move(slot.job), std::move(slot.copy)};
}

void CopyAhead::skip()
{
    try {
        take();
    } catch (...) {
        // Not wanted: neither is what went wrong with it.
    }
}

} // namespace backup
