#include "tools/pkzip/progress.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct Progress {
    int fd = -1;
    std::size_t files = 0, totalFiles = 0;
    std::uint64_t bytes = 0, totalBytes = 0;
};

Progress& progress()
{
    static Progress p;
    return p;
}

void report()
{
    const Progress& p = progress();
    if (p.fd < 0) return;
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%zu %zu %llu %llu\n", p.files, p.totalFiles,
                                static_cast<unsigned long long>(p.bytes), static_cast<unsigned long long>(p.totalBytes));
    // One short line is written whole or not at all; a full pipe drops it.
    if (n > 0 && ::write(p.fd, line, std::size_t(n)) < 0) {
        // Nobody reads, or not yet: the next line says it all again.
    }
}

} // namespace

int handedDescriptor(const char* variable)
{
    const char* fd = std::getenv(variable);
    if (!fd) return -1;
    int n = -1;
    const auto [end, ec] = std::from_chars(fd, fd + std::strlen(fd), n);
    if (ec != std::errc() || *end != '\0' || n <= 2 || ::fcntl(n, F_GETFD) < 0) return -1;
    ::fcntl(n, F_SETFD, FD_CLOEXEC);
    return n;
}

void startProgress(std::size_t files, std::uint64_t bytes)
{
    Progress& p = progress();
    if (const int fd = handedDescriptor("PKZIP_PROGRESS_FD"); fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        p.fd = fd;
    }
    p.totalFiles = files;
    p.totalBytes = bytes;
    report();
}

void entryWritten(std::uint64_t bytes)
{
    Progress& p = progress();
    ++p.files;
    p.bytes += bytes;
    report();
}
