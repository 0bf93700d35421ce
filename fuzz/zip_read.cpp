// Reading an archive back: any bytes as an archive. Its central directory
// reads as members or as none, and every member's data reads back to a CRC
// or to nothing, never past the file; a member that reads back comes to its
// size.
#include "fixture.h"

#include "platform/zip/data.h"
#include "platform/zip/directory.h"

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::memfd_create("archive", MFD_CLOEXEC);
    fuzz::check(fd >= 0, "memfd_create");
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        fuzz::check(n > 0, "write");
        done += std::size_t(n);
    }
    if (const auto members = zipread::readDirectory(fd)) {
        for (const zipread::Member& m : *members)
            fuzz::check(m.name.size() <= size, "a member's name longer than the archive");
        // Sizes the directory claims are read only as far as the file goes.
        zipread::readMembers(fd, *members, 2);
    }
    ::close(fd);
    return 0;
}
