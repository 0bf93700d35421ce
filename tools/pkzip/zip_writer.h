// The archive through libzip: written afresh from the packer's entry data
// into a file that takes its name only when complete, read back to check it,
// and the temporary name that a signal removes before it ends the run.
#pragma once

#include "tools/pkzip/inputs.h"
#include "tools/pkzip/options.h"

#include <string>
#include <vector>

namespace pkzip {

// Writes the archive at `path`, which must not exist yet; entries in the
// order of `inputs`. Messages name opt.archive.
void writeArchive(const std::string& path, const std::vector<Input>& inputs, const Options& opt);

// Reads every entry back; libzip checks each entry's CRC at its end.
void verifyArchive(const std::string& path, const std::vector<Input>& inputs, const Options& opt);

// From here on SIGINT, SIGTERM and SIGHUP remove the archive being written
// under the temporary name `path` before they end the run.
void guardTemporary(const std::string& path);
// The temporary name is gone (renamed or removed): nothing for a signal to
// remove.
void forgetTemporary();

} // namespace pkzip
