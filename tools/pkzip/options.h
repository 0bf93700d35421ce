// The archiver's command line:
//
//   PKZIP.EXE [-m] [-r] [-ex|-ef|-ei|-es|-e0] ARCHIVE PATTERN...
//
//   -m    move: delete each packed file once the archive is complete and every
//         entry has been read back with its CRC checked (with
//         PKZIP_CALLER_CHECKS=1 neither: the caller reads every entry back
//         itself, and removes the packed files once it has)
//   -r    also the files below the pattern's directory that the pattern's
//         last part matches, each entry named by its path there ("sub/A.PAS")
//   -ex   maximum compression     -ef, -ei  normal (the default)
//   -es   fastest                 -e0       no compression (stored)
//
// Options are read without regard to case.
#pragma once

#include <zip.h>

#include <string>
#include <vector>

namespace pkzip {

struct Options {
    bool move = false;
    bool recursive = false;
    zip_int32_t method = ZIP_CM_DEFLATE;
    zip_uint32_t level = 6;
    std::string archive;
    std::vector<std::string> patterns;
};

// False for a command line that names no archive and pattern, or an option
// that is not one of the above (named on standard error).
bool parseArgs(int argc, char** argv, Options& opt);

// The usage line, on standard error.
void usage();

// What the starting program asks through the environment: whether it set
// `variable` to "1".
bool environmentFlag(const char* variable);

} // namespace pkzip
