#include "platform/testing/faults.h"

#include "platform/dos/errors.h"
#include "platform/dos/faulthook.h"

#include <atomic>

namespace dos {
namespace {

// Counted from every thread that reads or writes through File.
struct Fault {
    std::atomic<int> nth{0};
    std::atomic<int> error{0};
    void arm(int n, int e)
    {
        error = e;
        nth = n > 0 ? n : 0;
    }
    // Counts one call; the error when this is the call that is to fail.
    int take()
    {
        int n = nth.load();
        while (n > 0 && !nth.compare_exchange_weak(n, n - 1)) {
        }
        return n == 1 ? error.load() : Ok;
    }
};

class InjectedFaults final : public FaultHook {
public:
    int read() override { return read_.take(); }
    int write() override { return write_.take(); }
    bool armed() const override { return read_.nth > 0 || write_.nth > 0; }
    Fault read_, write_;
};

InjectedFaults& faults()
{
    static InjectedFaults* f = [] {
        auto* hook = new InjectedFaults;
        setFaultHook(hook);
        return hook;
    }();
    return *f;
}

} // namespace

void injectWriteFault(int nth, int error)
{
    faults().write_.arm(nth, error);
}

void injectReadFault(int nth, int error)
{
    faults().read_.arm(nth, error);
}

void clearFaults()
{
    faults().read_.arm(0, 0);
    faults().write_.arm(0, 0);
}

} // namespace dos
