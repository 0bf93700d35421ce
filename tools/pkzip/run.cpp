#include "tools/pkzip/run.h"

#include "tools/pkzip/archive_file.h"
#include "tools/pkzip/failure.h"
#include "tools/pkzip/inputs.h"
#include "tools/pkzip/zip_writer.h"

#include "platform/workers/workers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Deletes the packed files, a few at once (past four the directory's lock is
// what waits), or with the files spread over folders on every processor; 1
// when one could not be deleted, each such named on standard error in entry
// order.
int deletePacked(const Inputs& inputs, bool spread)
{
    std::vector<int> err(inputs.size(), 0);
    const unsigned processors = workers::usableProcessors();
    workers::inBatches(inputs.size(), spread ? processors : std::min(processors, 4u),
                       [&](std::size_t from, std::size_t to, unsigned) {
                           for (std::size_t i = from; i < to; ++i)
                               if (::unlink(inputs.path(i).c_str()) != 0) err[i] = errno;
                       });
    int status = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!err[i]) continue;
        std::fprintf(stderr, "PKZIP: cannot delete %s: %s\n", inputs.path(i).c_str(), std::strerror(err[i]));
        status = 1;
    }
    return status;
}

// The program that started the archiver reads every entry back itself
// before it relies on the archive, and removes the packed files once it has:
// -m then neither reads the archive again nor deletes them.
bool callerChecks()
{
    return environmentFlag("PKZIP_CALLER_CHECKS");
}

// A name beside the archive that nothing has: a file of the user's that
// looks like ours is never written over or removed.
std::string freeTemporaryName(const std::string& archive)
{
    const std::string stem = archive + "." + std::to_string(::getpid());
    struct stat st {};
    for (unsigned n = 0;; ++n) {
        std::string name = stem + (n == 0 ? "" : "-" + std::to_string(n)) + ".tmp";
        if (::lstat(name.c_str(), &st) != 0) return name;   // free, or its creation says why not
    }
}

} // namespace

int run(const Options& opt)
{
    const bool spread = spreadFolders();
    const Inputs inputs = collectInputs(opt.archive, opt.patterns, opt.recursive, spread);
    if (inputs.empty()) {
        std::string list;
        for (const auto& p : opt.patterns) list += (list.empty() ? "" : " ") + p;
        throw Failure{"no files match " + list};
    }

    const std::string dir = directoryOf(opt.archive);
    struct stat dst {};
    if (::stat(dir.c_str(), &dst) != 0) throw Failure{"cannot create " + opt.archive + ": " + errnoText(errno)};
    if (!S_ISDIR(dst.st_mode)) throw Failure{"cannot create " + opt.archive + ": " + errnoText(ENOTDIR)};

    const std::string temp = freeTemporaryName(opt.archive);
    guardTemporary(temp);
    try {
        const std::vector<zip::Entry> written = writeArchive(temp, inputs, opt);
        if (opt.move && !callerChecks()) verifyArchive(temp, inputs, written, opt);
        if (::rename(temp.c_str(), opt.archive.c_str()) != 0)
            throw Failure{"cannot replace " + opt.archive + ": " + errnoText(errno)};
    } catch (...) {
        removeTemporary();
        throw;
    }
    forgetTemporary();
    syncPath(dir, O_RDONLY | O_DIRECTORY);
    return opt.move && !callerChecks() ? deletePacked(inputs, spread) : 0;
}

} // namespace pkzip
