// SIGTERM, SIGINT and SIGHUP end a run as Cancel does: what the run is
// doing stops at once, what it made for a moment is removed, and then the
// process ends with 128 + the signal's number.
#pragma once

#include <stdexcept>

namespace backup {

// While one lives, those signals ask the run under way to stop instead of
// ending the process there and then; the signals' old ways come back when
// it goes. A signal that came meanwhile is still told by StopSignal().
class StopOnSignals {
public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
};

// The signal that asked for a stop; 0 when none has.
int StopSignal();
inline bool StopRequested()
{
    return StopSignal() != 0;
}
// The status a process stopped by it ends with: 128 + its number.
inline int StopStatus()
{
    return 128 + StopSignal();
}

// What a run's work raises when a stop ends it early.
class RunStopped : public std::runtime_error {
public:
    RunStopped() : std::runtime_error("Stopped by a signal") {}
};

} // namespace backup
