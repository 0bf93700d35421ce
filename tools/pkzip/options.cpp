#include "tools/pkzip/options.h"

#include "tools/pkzip/inputs.h"

#include <cstdio>

namespace pkzip {

namespace {

bool equalsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

} // namespace

void usage()
{
    std::fprintf(stderr, "usage: PKZIP.EXE [-m] [-ex|-ef|-ei|-es|-e0] ARCHIVE PATTERN...\n");
}

bool parseArgs(int argc, char** argv, Options& opt)
{
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        std::string a = argv[i];
        if (equalsNoCase(a, "-m")) opt.move = true;
        else if (equalsNoCase(a, "-ex")) { opt.method = ZIP_CM_DEFLATE; opt.level = 9; }
        else if (equalsNoCase(a, "-ef") || equalsNoCase(a, "-ei")) { opt.method = ZIP_CM_DEFLATE; opt.level = 6; }
        else if (equalsNoCase(a, "-es")) { opt.method = ZIP_CM_DEFLATE; opt.level = 1; }
        else if (equalsNoCase(a, "-e0")) { opt.method = ZIP_CM_STORE; opt.level = 0; }
        else {
            std::fprintf(stderr, "PKZIP: unknown option %s\n", argv[i]);
            return false;
        }
    }
    if (argc - i < 2) return false;
    opt.archive = argv[i++];
    for (; i < argc; ++i) opt.patterns.push_back(argv[i]);
    return true;
}

} // namespace pkzip
