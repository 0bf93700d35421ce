#include "tools/pkzip/run.h"

#include "tools/pkzip/failure.h"
#include "tools/pkzip/inputs.h"
#include "tools/pkzip/zip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace pkzip {

namespace {

void syncPath(const std::string& path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

int run(const Options& opt)
{
    std::vector<Input> inputs = collectInputs(opt.archive, opt.patterns, opt.recursive);
    if (inputs.empty()) {
        std::string list;
        for (const auto& p : opt.patterns) list += (list.empty() ? "" : " ") + p;
        throw Failure{"no files match " + list};
    }

    const std::string dir = directoryOf(opt.archive);
    struct stat dst {};
    if (::stat(dir.c_str(), &dst) != 0) throw Failure{"cannot create " + opt.archive + ": " + errnoText(errno)};
    if (!S_ISDIR(dst.st_mode)) throw Failure{"cannot create " + opt.archive + ": " + errnoText(ENOTDIR)};

    const std::string temp = opt.archive + "." + std::to_string(::getpid()) + ".tmp";
    guardTemporary(temp);
    try {
        writeArchive(temp, inputs, opt);
        if (opt.move) verifyArchive(temp, inputs, opt);
        if (::rename(temp.c_str(), opt.archive.c_str()) != 0)
            throw Failure{"cannot replace " + opt.archive + ": " + errnoText(errno)};
    } catch (...) {
        ::unlink(temp.c_str());
        forgetTemporary();
        throw;
    }
    forgetTemporary();
    syncPath(dir, O_RDONLY | O_DIRECTORY);

    int status = 0;
    if (opt.move) {
        for (const Input& in : inputs) {
            if (::unlink(in.path.c_str()) != 0) {
                std::fprintf(stderr, "PKZIP: cannot delete %s: %s\n", in.path.c_str(), std::strerror(errno));
                status = 1;
            }
        }
    }
    return status;
}

} // namespace pkzip
