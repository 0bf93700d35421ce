/*
 * Passes fault queries on to one installed hook, which is not owned here and must outlive its
 * installation.
 */
#include "platform/dos/faulthook.h"

#include "platform/dos/errors.h"
#include "platform/dos/internal.h"

#include <atomic>

namespace dos {
namespace {

std::atomic<FaultHook*> installed{nullptr};

} // namespace

void setFaultHook(FaultHook* hook)
{
    installed = hook;
}

int detail::takeReadFault()
{
    // Loaded once, so the null test and the call see the same pointer.
    FaultHook* h = installed;
    return h ? h->read() : Ok;
}

int detail::takeWriteFault()
{
    FaultHook* h = installed;
    return h ? h->write() : Ok;
}

bool detail::faultsArmed()
{
    const FaultHook* h = installed;
    return h && h->armed();
}

} // namespace dos
