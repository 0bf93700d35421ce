// One run of the archiver: the inputs collected, the archive written under a
// temporary name beside its own, read back when moving, renamed when
// complete, and then the moved files deleted.
#pragma once

#include "tools/pkzip/options.h"

namespace pkzip {

// 0, or 1 when a packed file could not be deleted (named on standard error);
// any other failure throws Failure.
int run(const Options& opt);

} // namespace pkzip
