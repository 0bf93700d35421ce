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
#include <dirent.h>
#include <fcntl.h>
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

int makeSpelledDirectories(const std::string& base, std::string_view below)
{
    std::string host = base;
    for (std::size_t start = 0; start < below.size();) {
        std::size_t end = below.find('/', start);
        if (end == std::string_view::npos) end = below.size();
        if (end > start) {
            detail::appendHost(host, below.substr(start, end - start));
            if (::mkdir(host.c_str(), 0777) == 0) detail::noteCreated(host, DT_DIR);
            else if (struct stat st {}; errno != EEXIST || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return errno == ENOENT ? PathNotFound : errno == EEXIST ? AccessDenied : errorFromErrno(errno);
        }
        start = end + 1;
    }
    return Ok;
}

namespace {

// The name with the case of its letters turned; the same when it has none.
std::string otherCase(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (detail::isLetter(c)) c = char(c ^ 0x20);
    return out;
}

// Whether `other` names the very file `name` names in directory `dir`.
bool sameFile(const std::string& dir, const std::string& name, const std::string& other)
{
    struct stat a {}, b {};
    std::string p = dir, q = dir;
    detail::appendHost(p, name);
    detail::appendHost(q, other);
    return ::lstat(p.c_str(), &a) == 0 && ::lstat(q.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool foldsCase(std::string_view path)
{
    const Resolved r = resolve(path);
    if (!r.mapped || !r.exists) return false;
    // A name it holds already, asked for in the other case; else one made to ask.
    if (DIR* d = ::opendir(r.host.c_str())) {
        std::string named;
        while (const dirent* e = ::readdir(d)) {
            const std::string_view n = e->d_name;
            if (otherCase(n) != n) {
                named = n;
                break;
            }
        }
        ::closedir(d);
        if (!named.empty()) return sameFile(r.host, named, otherCase(named));
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string name = detail::tempName();
        std::string probe = r.host;
        detail::appendHost(probe, name);
        const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        detail::noteTemporary(probe, fd);
        const bool folds = sameFile(r.host, name, otherCase(name));
        ::unlink(probe.c_str());
        ::close(fd);
        return folds;
    }
    return false;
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
