// The archive: written afresh from the packer's entry data into a file that
// takes its name only when complete, and checked once written.
#pragma once

#include "tools/pkzip/inputs.h"
#include "tools/pkzip/options.h"
#include "tools/pkzip/zip_format.h"

#include <string>
#include <vector>

namespace pkzip {

// Writes the archive at `path`, which must not exist yet; entries in the
// order of `inputs`. Returns what each entry's headers say, the CRCs those
// of the bytes read from the files. Messages name opt.archive.
std::vector<zip::Entry> writeArchive(const std::string& path, const Inputs& inputs, const Options& opt);

// Checks the archive at `path` against what writing it recorded: its central
// directory as libzip reads it, each local header, and each entry's data
// inflated again (on all processors) to the recorded size and CRC.
void verifyArchive(const std::string& path, const Inputs& inputs, const std::vector<zip::Entry>& written,
                   const Options& opt);

} // namespace pkzip
