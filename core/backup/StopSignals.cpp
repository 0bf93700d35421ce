#include "core/backup/StopSignals.h"

#include <atomic>
#include <csignal>

namespace backup {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void askToStop(int sig)
{
    int none = 0;
    stopSignal.compare_exchange_strong(none, sig);
}

int installed = 0;
struct sigaction saved[std::size(kSignals)];

} // namespace

StopOnSignals::StopOnSignals()
{
    if (installed++ > 0) return;
    struct sigaction stop {};
    stop.sa_handler = askToStop;
    sigemptyset(&stop.sa_mask);
    // No SA_RESTART: a question waiting on the terminal gives up at once.
    stop.sa_flags = 0;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &stop, &saved[i]);
}

StopOnSignals::~StopOnSignals()
{
    if (--installed > 0) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &saved[i], nullptr);
}

int StopSignal()
{
    return stopSignal.load(std::memory_order_relaxed);
}

} // namespace backup
