#include "core/backup/CopyAhead.h"

#include <algorithm>

namespace backup {

unsigned CopyWorkers()
{
    // Past four the disk or the memory bus is what waits, not a processor.
    return std::clamp(workers::usableProcessors(), 1u, 4u);
}

CopyAhead::CopyAhead(unsigned workers, std::size_t window)
    : copies_({std::max(workers, 1u), std::max<std::size_t>(window, 1), 0, false})
{
}

bool CopyAhead::add(CopyJob job, bool wanted)
{
    return copies_.add([job = std::move(job), wanted](unsigned) mutable {
        PreparedCopy copy;
        if (wanted) copy = PrepareCopy(job);
        return std::pair{std::move(job), std::move(copy)};
    });
}

std::pair<CopyJob, PreparedCopy> CopyAhead::take(const std::function<void()>& waiting)
{
    return copies_.take(waiting);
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
