/*
 * Makes directories, removes and renames files and measures free space for callers that use DOS
 * paths. Each changing operation resolves its path to a host path first, refuses an unmapped
 * drive, then makes the host call and turns errno into a DOS error code. diskFree differs: it
 * returns a byte count, or -1 on failure.
 */
#include "platform/dos/disks.h"

#include "platform/dos/drives.h"
#include "platform/dos/errors.h"
#include "platform/dos/internal.h"
#include "platform/dos/listing.h"
#include "platform/dos/resolution.h"
#include "platform/dos/search.h"
#include "platform/dos/text.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace dos {

using detail::resolve;
using detail::Resolved;

namespace {

// The host has one error for a missing file and a missing directory; the parent's presence decides
// between the two DOS codes.
int missingError(const Resolved& r)
{
    return r.parentExists ? FileNotFound : PathNotFound;
}

int hostError(const Resolved& r, int err)
{
    return err == ENOENT ? missingError(r) : errorFromErrno(err);
}

} // namespace

int makeDirectory(std::string_view path)
{
    const Resolved r = resolve(path);
    if (!r.mapped) return InvalidDrive;
    if (::mkdir(r.host.c_str(), 0777) != 0) return errno == ENOENT ? PathNotFound : errorFromErrno(errno);
    // Lookups in a ReadBatch find it at once.
    detail::noteCreated(r.host, DT_DIR);
    return Ok;
}

int makeDirectories(std::string_view path)
{
    const std::string full = expand(path);
    if (directoryExists(full)) return Ok;
    const std::string parent = directoryPart(full);
    // "C:\" has no parent to make; a drive's root is there or the drive is not.
    if (parent.size() > 3) {
        // Parents are made from the top down: for "C:\A\B" this call makes "C:\A" first. The
        // trailing backslash is cut off before the call.
        if (const int rc = makeDirectories(parent.substr(0, parent.size() - 1)); rc != Ok) return rc;
    }
    const int rc = makeDirectory(full);
    // The directory may have appeared since the check above, which counts as success; a plain file
    // of that name remains an error.
    return rc == FileExists && directoryExists(full) ? Ok : rc;
}

int removeFile(std::string_view path)
{
    const Resolved r = resolve(path);
    if (!r.mapped) return InvalidDrive;
    if (::unlink(r.host.c_str()) != 0) return hostError(r, errno);
    return Ok;
}

int renameFile(std::string_view from, std::string_view to)
{
    const Resolved source = resolve(from);
    Resolved target = resolve(to);
    if (!source.mapped || !target.mapped) return InvalidDrive;
    // With a missing source ruled out here, ENOENT from the rename below is reported as a missing
    // target path.
    if (!source.exists) return missingError(source);
    // The target found the source itself under another spelling: a change of
    // letter case, which takes the spelling asked for.
    if (target.host == source.host) {
        const std::string asked = fileNamePart(expand(to));
        target.host = target.host.substr(0, target.host.rfind('/') + 1) + asked;
    }
    if (::rename(source.host.c_str(), target.host.c_str()) != 0)
        return errno == ENOENT ? PathNotFound : errorFromErrno(errno);
    return Ok;
}

std::int64_t diskFree(int drive)
{
    char letter = currentDrive();
    if (drive != 0) {
        // 0 is the current drive, 1 is A and 26 is Z.
        if (drive < 1 || drive > 26) return -1;
        letter = char('A' + drive - 1);
    }
    const auto root = driveRoot(letter);
    if (!root) return -1;
    struct statvfs vfs {};
    // The current directory may lie on another host file system than the root, so it is asked
    // first; the root serves if that fails.
    const std::string here = toHost(currentDirectory(letter));
    if (::statvfs(here.c_str(), &vfs) != 0 && ::statvfs(root->c_str(), &vfs) != 0) return -1;
    // The product can exceed 64 bits, so it is formed in 128 and capped at INT64_MAX.
    const unsigned __int128 bytes = static_cast<unsigned __int128>(vfs.f_bavail) * vfs.f_frsize;
    return bytes > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(bytes);
}

} // namespace dos
