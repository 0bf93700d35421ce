// Work on several threads.
#pragma once

namespace dos {

// How many processors this process may run on (its affinity, not the
// machine's count): what a pool of workers is sized by.
unsigned usableProcessors();

} // namespace dos
