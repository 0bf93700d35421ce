// Runs an operation with an injected fault at its first, second, third ...
// read or write through the DOS layer, until a run of it completes without
// meeting the fault: every position the operation has is tried once.
#pragma once

#include "platform/testing/faults.h"
#include "platform/dos/dos.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

enum class FaultAt { Read, Write };

// `attempt` runs the operation once, calling `arm` at the moment from which
// reads or writes are to count (right away, or once a dialog is up), and
// tells whether the operation failed; `check` then looks at what the failure
// left. Returns the number of positions at which the operation failed.
inline int sweepFaults(FaultAt at, int error, const std::function<bool(const std::function<void()>& arm)>& attempt,
                       const std::function<void(int position)>& check, int limit = 2000)
{
    for (int n = 1; n <= limit; ++n) {
        const auto arm = [&] {
            if (at == FaultAt::Read) dos::injectReadFault(n, error);
            else dos::injectWriteFault(n, error);
        };
        const bool failed = attempt(arm);
        dos::clearFaults();
        if (!failed) return n - 1;
        SCOPED_TRACE("fault at position " + std::to_string(n));
        check(n);
    }
    ADD_FAILURE() << "still failing after " << limit << " positions";
    return limit;
}

inline std::string faultName(FaultAt at, int error)
{
    if (at == FaultAt::Read) return error == dos::ReadFault ? "read fault" : "read error";
    return error == dos::DiskFull ? "full disk" : "write fault";
}

// The kinds of fault every sweep tries.
inline const std::pair<FaultAt, int> kFaultKinds[] = {
    {FaultAt::Write, dos::DiskFull}, {FaultAt::Write, dos::WriteFault}, {FaultAt::Read, dos::ReadFault}};
