// Write-then-rename: a file's new contents take its name only once complete.
// The handles that do it are File's (createReplacement(), createExclusive(),
// createBeside(), commit()); this is the whole file in one call.
#pragma once

#include <string_view>

namespace dos {

// Atomic replacement: write to a temporary in the same directory, then rename
// over `path`. Returns a DOS error code; on failure nothing is left behind and
// the old file is untouched.
int writeFileAtomic(std::string_view path, std::string_view contents);

} // namespace dos
