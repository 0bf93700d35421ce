// The one pool every parallel loop runs on: results come back in the order
// the tasks were added whatever order the workers finish them in, a full
// window refuses more, a task's failure comes back at its place, and a pool
// without workers runs its tasks in take().
#include "platform/workers/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using workers::OrderedPool;
using workers::PoolShape;

TEST(WorkerPool, ResultsComeInOrderWhileWorkersFinishOutOfOrder)
{
    // The first task ends only once every other one has: the workers finish
    // them all before it, and take() still hands it out first.
    constexpr int kTasks = 64;
    std::mutex m;
    std::condition_variable othersDone;
    int done = 0;
    std::vector<int> finished;
    OrderedPool<int> pool({4, SIZE_MAX, 0, false});
    for (int i = 0; i < kTasks; ++i)
        ASSERT_TRUE(pool.add([&, i](unsigned worker) {
            EXPECT_LT(worker, pool.threads());
            std::unique_lock g(m);
            if (i == 0) othersDone.wait(g, [&] { return done == kTasks - 1; });
            finished.push_back(i);
            if (++done == kTasks - 1) othersDone.notify_all();
            return i * i;
        }));
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(pool.take(), i * i);
    EXPECT_EQ(finished.back(), 0);
    EXPECT_TRUE(pool.empty());
}

TEST(WorkerPool, UnderLoadEveryShapeKeepsTheOrder)
{
    // Tasks of random length on pools of every shape, the window full much
    // of the time; the taker helps in some.
    const PoolShape shapes[] = {{1, SIZE_MAX, 0, false}, {8, 5, 0, false}, {3, 16, 4, true}, {0, 3, 0, false},
                                {8, SIZE_MAX, 16, true}};
    for (const PoolShape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.threads) + " threads, window " + std::to_string(shape.window));
        OrderedPool<std::size_t> pool(shape);
        std::mt19937 random(7);
        constexpr std::size_t kTasks = 2000;
        std::size_t next = 0;
        for (std::size_t i = 0; i < kTasks; ++i) {
            const auto pause = std::chrono::microseconds(random() % 200);
            while (!pool.add([i, pause](unsigned) {
                std::this_thread::sleep_for(pause);
                return i;
            })) {
                ASSERT_LT(next, i) << "a window with room refused a task";
                EXPECT_EQ(pool.take(), next++);
            }
        }
        while (!pool.empty()) EXPECT_EQ(pool.take(), next++);
        EXPECT_EQ(next, kTasks);
        EXPECT_EQ(pool.added(), kTasks);
    }
}

TEST(WorkerPool, AFailureComesBackAtItsPlaceAndTheRestGoOn)
{
    OrderedPool<int> pool({2, SIZE_MAX, 0, false});
    for (int i = 0; i < 5; ++i)
        pool.add([i](unsigned) {
            if (i == 2) throw std::runtime_error("task 2");
            return i;
        });
    EXPECT_EQ(pool.take(), 0);
    EXPECT_EQ(pool.take(), 1);
    EXPECT_THROW(
        {
            try {
                pool.take();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "task 2");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(pool.take(), 3);
    EXPECT_EQ(pool.take(), 4);
    EXPECT_THROW(pool.take(), std::logic_error);   // nothing left to take
}

TEST(WorkerPool, WithoutWorkersTheTakerRunsTheTasksAndWaitingIsCalledWhileItWaits)
{
    OrderedPool<unsigned> alone({0, SIZE_MAX, 0, false});
    const std::thread::id me = std::this_thread::get_id();
    for (int i = 0; i < 3; ++i)
        alone.add([&](unsigned worker) {
            EXPECT_EQ(std::this_thread::get_id(), me);
            return worker;
        });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(alone.take(), 0u);   // the taker is worker `threads`

    // A task that waits for the taker: only the waiting hook lets it end.
    OrderedPool<int> pool({1, SIZE_MAX, 0, false});
    std::atomic<bool> open{false};
    pool.add([&](unsigned) {
        while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 7;
    });
    int waited = 0;
    EXPECT_EQ(pool.take([&] {
        ++waited;
        open = true;
    }),
              7);
    EXPECT_GE(waited, 1);
}

// Batches cover every item once, whatever the count of items and workers,
// and a worker's number stays below the workers asked for (state is kept
// per worker by it).
TEST(WorkerPool, BatchesTakeEveryItemOnceOnTheWorkersAskedFor)
{
    struct Case { std::size_t items, threads; };
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{3, 8}, Case{1000, 1}, Case{1000, 0}, Case{1001, 4}, Case{77, 16}}) {
        std::vector<std::atomic<int>> seen(c.items);
        std::atomic<bool> numberedWithin{true};
        workers::inBatches(c.items, c.threads, [&](std::size_t from, std::size_t to, unsigned worker) {
            if (worker >= std::max<std::size_t>(c.threads, 1)) numberedWithin = false;
            for (std::size_t i = from; i < to; ++i) ++seen[i];
        });
        for (std::size_t i = 0; i < c.items; ++i) EXPECT_EQ(seen[i], 1) << c.items << " items, item " << i;
        EXPECT_TRUE(numberedWithin) << c.items << " items on " << c.threads;
    }
}
