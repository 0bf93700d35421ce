// PKZIP.EXE: packs the files that match a DOS wildcard into one ZIP archive.
//
//   PKZIP.EXE [-m] [-r] [-ex|-ef|-ei|-es|-e0] ARCHIVE PATTERN...   (options.h)
//
// ARCHIVE and PATTERN are host paths; the last part of a pattern is a DOS
// wildcard ("*.*" is every file) matched without regard to case; directories
// are skipped, or with -r searched too. Entries are named by the bare file
// names (with -r, their paths below the pattern's directory), in name order.
//
// The archive is always made afresh from the matching files (an existing one
// of that name is replaced, not added to): the caller stages the full set each
// time. It is written under a temporary name beside ARCHIVE, flushed to the
// disk and renamed when complete, so a failed run leaves no partial archive and
// an older archive of that name as it was. Exit status 0 on success, 1 on any
// failure (named on standard error), 2 for a bad command line.
//
// Files are read and packed in parallel, many at once (a large one in chunks),
// on as many workers as the processors the run may use, and written in entry
// order (tools/pkzip/zip_format.h: ZIP64 where counts, sizes or offsets need
// it, the UTF-8 flag for names that are UTF-8 and not plain ASCII). A file
// whose bytes deflating would not shrink (already-compressed data) is stored
// as it is, whatever the option.
#include "tools/pkzip/failure.h"
#include "tools/pkzip/options.h"
#include "tools/pkzip/run.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    pkzip::Options opt;
    if (!pkzip::parseArgs(argc, argv, opt)) {
        pkzip::usage();
        return 2;
    }
    try {
        return pkzip::run(opt);
    } catch (const pkzip::Failure& f) {
        std::fprintf(stderr, "PKZIP: %s\n", f.text.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "PKZIP: %s\n", e.what());
        return 1;
    }
}
