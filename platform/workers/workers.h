// Work on several threads: a pool of workers, sized by the processors this
// process may run on, whose results are taken back in the order their tasks
// were added, whichever finishes first. Every parallel loop of the program
// and of the archiver runs on it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace workers {

// How many processors this process may run on (its affinity, not the
// machine's count): what a pool of workers is sized by.
unsigned usableProcessors();

// How a pool works.
struct PoolShape {
    unsigned threads = 1;                 // at most this many workers of its own (0: take() runs every task)
    std::size_t window = SIZE_MAX;        // at most this many tasks added and not yet taken
    // A worker more is started, or one asleep woken, only once more than this
    // many tasks wait for each one at work (the taker counted when it helps);
    // above 0, the tasks are small and a worker takes a few at a time.
    std::size_t perThread = 1;
    // While its own task is not done, take() runs tasks that no worker has
    // started yet, in order, on the taker's thread.
    bool takerHelps = false;
};

// Tasks run by the pool's workers, each told which worker runs it (0 to
// threads - 1; `threads` for the taker's thread), so that state a worker
// keeps from task to task can be kept per worker. Their results come back
// through take() strictly in the order the tasks were added; what a task
// raised is raised there. A pool that cannot start a thread runs its tasks
// in take(). One thread adds and takes.
template <typename R>
class OrderedPool {
public:
    using Task = std::function<R(unsigned worker)>;

    explicit OrderedPool(const PoolShape& shape) : shape_(shape)
    {
        if (shape_.window == 0) shape_.window = 1;
    }
    // Tasks not started are dropped, those under way finished; results not
    // taken are dropped with them.
    ~OrderedPool()
    {
        {
            const std::lock_guard g(lock_);
            stop_ = true;
        }
        queued_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    // The number of workers: the `worker` a task is told is below it, or is it.
    unsigned threads() const { return shape_.threads; }

    // Adds the next task while the window has room; false when it is full.
    // Tasks too few to wake a worker for wait here until there are enough,
    // or until take() wants them.
    bool add(Task task)
    {
        if (added_ - taken_ >= shape_.window) return false;
        held_.push_back(std::move(task));
        ++added_;
        if (shape_.perThread == 0 || held_.size() > shape_.perThread) publish();
        return true;
    }
    // Tasks added so far, taken or not.
    std::size_t added() const { return added_; }
    // The window holds as many tasks as it may: add() would refuse one.
    bool full() const { return added_ - taken_ >= shape_.window; }
    // Every task added has been taken.
    bool empty() const { return taken_ == added_; }
    // The next task's result is there to be taken without waiting.
    bool ready() const { return taken_ < published_ && slot(taken_).done.load(std::memory_order_acquire); }

    // The result of the next task in order, once it is done; `waiting` is
    // called about every 50 ms meanwhile. Raises what the task raised.
    R take(const std::function<void()>& waiting = {})
    {
        if (empty()) throw std::logic_error("OrderedPool::take: nothing added");
        if (taken_ == published_) publish();
        Slot& next = slot(taken_);
        if (!next.done.load(std::memory_order_acquire)) await(next, waiting);
        ++taken_;
        std::optional<Stored> result = std::move(next.result);
        const std::exception_ptr error = std::move(next.error);
        // Taken slots go a few at a time: the workers find theirs under the lock.
        if (taken_ - base_ >= kReleased) release();
        if (error) std::rethrow_exception(error);
        if constexpr (!std::is_void_v<R>) return std::move(*result);
    }

private:
    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
    struct Slot {
        explicit Slot(Task t) : task(std::move(t)) {}
        Task task;
        std::optional<Stored> result;
        std::exception_ptr error;
        std::atomic<bool> done{false};
    };
    static constexpr std::size_t kReleased = 64;

    // Slot of task i, published and not released. Deque elements stay where
    // they are while others come and go at its ends.
    Slot& slot(std::size_t i) { return slots_[i - base_]; }
    const Slot& slot(std::size_t i) const { return slots_[i - base_]; }

    // Hands the tasks held back to the workers, waking or starting one when
    // enough of them wait for each worker at work.
    void publish()
    {
        if (held_.empty()) return;
        bool wake = false, grow = false;
        {
            const std::lock_guard g(lock_);
            for (Task& t : held_) slots_.emplace_back(std::move(t));
            published_ += held_.size();
            held_.clear();
            // A wake-up costs about as much as a small task, a new thread more.
            const std::size_t waiting = published_ - started_;
            const std::size_t working = threads_.size() - idle_ + (shape_.takerHelps ? 1 : 0);
            const bool wanted = waiting > shape_.perThread * working;
            wake = wanted && idle_ > 0;
            grow = wanted && idle_ == 0 && threads_.size() < shape_.threads;
        }
        if (wake) queued_.notify_one();
        if (grow) start();
    }

    void release()
    {
        const std::lock_guard g(lock_);
        for (; base_ < taken_; ++base_) slots_.pop_front();
    }

    // Until task `next` is done: runs tasks no worker has begun when the
    // taker helps (or there is no worker), else sleeps.
    void await(Slot& next, const std::function<void()>& waiting)
    {
        std::unique_lock g(lock_);
        while (!next.done.load(std::memory_order_acquire)) {
            if ((shape_.takerHelps || threads_.empty()) && started_ < published_) {
                Slot& other = slot(started_++);
                g.unlock();
                run(other, shape_.threads);
                g.lock();
                continue;
            }
            // Tasks too few to wake a worker for when added are theirs now.
            if (started_ < published_ && idle_ > 0) queued_.notify_all();
            // Said before `done` is looked at again, so that a worker that
            // sets it after that look sees this and tells.
            taking_.store(true);
            bool woken = true;
            if (!next.done.load()) woken = done_.wait_for(g, std::chrono::milliseconds(50)) == std::cv_status::no_timeout;
            taking_.store(false);
            if (!woken && waiting) {
                g.unlock();
                waiting();
                g.lock();
            }
        }
    }

    void start()
    {
        try {
            const auto worker = static_cast<unsigned>(threads_.size());
            std::thread t([this, worker] { work(worker); });
            const std::lock_guard g(lock_);
            threads_.push_back(std::move(t));
        } catch (const std::system_error&) {
            // The workers there are, or take() itself, run the rest.
        }
    }

    void run(Slot& slot, unsigned worker)
    {
        try {
            if constexpr (std::is_void_v<R>) {
                slot.task(worker);
                slot.result.emplace(true);
            } else {
                slot.result.emplace(slot.task(worker));
            }
        } catch (...) {
            slot.error = std::current_exception();
        }
        // The task stays until the taker's thread lets its slot go: memory
        // freed on another thread than the one that allocated it makes them
        // wait for each other.
        slot.done.store(true);
        // The lock only to tell a taker asleep: it checks `done` under it
        // before it sleeps.
        if (taking_.load()) {
            const std::lock_guard g(lock_);
            done_.notify_one();
        }
    }

    void work(unsigned worker)
    {
        // Small tasks a few at a time, so that the workers meet at the lock less often.
        const std::size_t most = shape_.perThread > 0 ? 4 : 1;
        Slot* mine[4];
        for (;;) {
            std::size_t n;
            {
                std::unique_lock g(lock_);
                ++idle_;
                queued_.wait(g, [&] { return stop_ || started_ < published_; });
                --idle_;
                if (stop_) return;
                n = std::min(most, published_ - started_);
                for (std::size_t i = 0; i < n; ++i) mine[i] = &slot(started_++);
            }
            for (std::size_t i = 0; i < n; ++i) run(*mine[i], worker);
        }
    }

    PoolShape shape_;
    // The adder's and taker's own.
    std::vector<Task> held_;       // added, not yet handed to the workers
    std::size_t added_ = 0, taken_ = 0;
    // Under the lock (base_ and published_ changed only by the adder and taker).
    mutable std::mutex lock_;
    std::condition_variable queued_, done_;
    std::deque<Slot> slots_;       // tasks base_ to published_ - 1
    std::size_t base_ = 0, published_ = 0;
    std::size_t started_ = 0;      // tasks a worker or the taker has begun
    std::size_t idle_ = 0;         // workers asleep for want of a task
    std::atomic<bool> taking_{false};   // take() is asleep for want of a result
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// `work(from, to)` over 0..n in a few contiguous shares at once, the
// caller's thread taking the first: as many as the processors allow, at most
// `most`, none smaller than about `least` items (starting a thread costs
// about as much as that many small steps). Returns once all are done.
template <typename Work>
void inShares(std::size_t n, std::size_t least, unsigned most, const Work& work)
{
    const std::size_t shares = std::min<std::size_t>({usableProcessors(), most, n / std::max<std::size_t>(least, 1) + 1});
    const std::size_t share = (n + shares - 1) / shares;
    OrderedPool<void> pool({unsigned(shares - 1), SIZE_MAX, 0, true});
    for (std::size_t t = 1; t < shares; ++t) {
        const std::size_t from = std::min(n, t * share), to = std::min(n, (t + 1) * share);
        pool.add([&work, from, to](unsigned) { work(from, to); });
    }
    work(0, std::min(n, share));
    while (!pool.empty()) pool.take();
}

// `work(from, to, worker)` over 0..n in batches of a few items, a few
// batches for each of at most `threads` workers, the caller's thread one of
// them, so that items of uneven cost even out; `worker` is below `threads`,
// so that state can be kept per worker. Returns once all are done; raises
// what a batch raised.
template <typename Work>
void inBatches(std::size_t n, std::size_t threads, const Work& work)
{
    threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(n, 1));
    const std::size_t batch = std::max<std::size_t>(1, n / (threads * 8));
    OrderedPool<void> pool({unsigned(threads - 1), SIZE_MAX, 0, true});
    for (std::size_t from = 0; from < n; from += batch)
        pool.add([&work, from, to = std::min(n, from + batch)](unsigned worker) { work(from, to, worker); });
    while (!pool.empty()) pool.take();
}

} // namespace workers
