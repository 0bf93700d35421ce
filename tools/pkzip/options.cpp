#include "tools/pkzip/options.h"

#include "platform/dos/text.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pkzip {


bool environmentFlag(const char* variable)
{
    const char* v = std::getenv(variable);
    return v && std::string_view(v) == "1";
}

void usage()
{
    std::fprintf(stderr, "usage: PKZIP.EXE [-m] [-r] [-ex|-ef|-ei|-es|-e0] ARCHIVE PATTERN...\n");
}

bool parseArgs(int argc, char** argv, Options& opt)
{
    int i = 1;
    // A lone "-" or an empty argument ends the switches and becomes the archive; a switch placed
    // after the archive is taken as a pattern.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        std::string a = argv[i];
        // Method and level are set as a pair, so the last one given wins: "-ex -e0" stores at
        // level 0.
        if (dos::equalsNoCase(a, "-m")) opt.move = true;
        else if (dos::equalsNoCase(a, "-r")) opt.recursive = true;
        else if (dos::equalsNoCase(a, "-ex")) { opt.method = ZIP_CM_DEFLATE; opt.level = 9; }
        else if (dos::equalsNoCase(a, "-ef") || dos::equalsNoCase(a, "-ei")) { opt.method = ZIP_CM_DEFLATE; opt.level = 6; }
        else if (dos::equalsNoCase(a, "-es")) { opt.method = ZIP_CM_DEFLATE; opt.level = 1; }
        else if (dos::equalsNoCase(a, "-e0")) { opt.method = ZIP_CM_STORE; opt.level = 0; }
        else {
            std::fprintf(stderr, "PKZIP: unknown option %s\n", argv[i]);
            return false;
        }
    }
    // For "-m A.ZIP" argc is 3 and i is 2, leaving 1, so it fails for want of a pattern.
    if (argc - i < 2) return false;
    opt.archive = argv[i++];
    for (; i < argc; ++i) opt.patterns.push_back(argv[i]);
    return true;
}

} // namespace pkzip
