#include "platform/dos/faults.h"

#include "platform/dos/errors.h"
#include "platform/dos/internal.h"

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
};
struct Faults {
    Fault read, write;
};

Faults& faults()
{
    static Faults f;
    return f;
}

// Counts one call; returns the error when this is the call that is to fail.
int takeFault(Fault& f)
{
    int n = f.nth.load();
    while (n > 0 && !f.nth.compare_exchange_weak(n, n - 1)) {
    }
    return n == 1 ? f.error.load() : Ok;
}

} // namespace

int detail::takeReadFault()
{
    return takeFault(faults().read);
}

int detail::takeWriteFault()
{
    return takeFault(faults().write);
}

bool detail::faultsArmed()
{
    const Faults& f = faults();
    return f.read.nth > 0 || f.write.nth > 0;
}

void injectWriteFault(int nth, int error)
{
    faults().write.arm(nth, error);
}

void injectReadFault(int nth, int error)
{
    faults().read.arm(nth, error);
}

void clearFaults()
{
    faults().read.arm(0, 0);
    faults().write.arm(0, 0);
}

} // namespace dos
