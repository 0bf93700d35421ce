// Files that take their name only once complete: File's replacements and
// exclusive creations, and writeFileAtomic().
#include "platform/dos/replacement.h"

#include "platform/dos/buffers.h"
#include "platform/dos/drives.h"
#include "platform/dos/errors.h"
#include "platform/dos/file.h"
#include "platform/dos/internal.h"
#include "platform/dos/listing.h"
#include "platform/dos/resolution.h"
#include "platform/dos/text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

using detail::childOf;
using detail::identityOf;
using detail::openError;
using detail::parentOf;
using detail::takeBuffer;
using detail::tempName;

namespace {

int closeError(int err)
{
    return err == EIO ? WriteFault : errorFromErrno(err);
}

// Creating in place refuses a directory and a file the user may not write;
// replacing by rename would get past both.
int refuseReplacing(const std::string& host, std::pair<std::uint64_t, std::uint64_t>* identity)
{
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return Ok;   // a dangling link is replaced like a missing file
    if (S_ISDIR(st.st_mode) || ::access(host.c_str(), W_OK) != 0) return AccessDenied;
    if (identity) *identity = identityOf(st);
    return Ok;
}

// An unnamed file is given its name through its descriptor, which needs
// /proc unless the kernel lets the opener link it directly.
bool canNameUnnamedFiles()
{
    static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
    return proc;
}

// Gives the unnamed file `fd` the name `host`; fails (FileExists) rather
// than replace anything.
int linkUnnamed(int fd, const std::string& host)
{
    static std::atomic<bool> direct{true};
    if (direct) {
        if (::linkat(fd, "", AT_FDCWD, host.c_str(), AT_EMPTY_PATH) == 0) return Ok;
        if (errno != ENOENT && errno != EPERM) return errorFromErrno(errno);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return errno == ENOENT ? PathNotFound : errorFromErrno(errno);
    direct = false;
    return Ok;
}

// A new file in host directory `dir` for a target of that directory: with
// no name where the host allows, else under a temporary name (returned
// through `temp`). -1 with the DOS error in `err`.
int openBeside(const std::string& dir, std::string& temp, int& err)
{
    int fd = -1;
    if (canNameUnnamedFiles()) fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = childOf(dir, tempName());
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            err = openError(temp, errno);
            return -1;
        }
        if (fd >= 0) detail::noteTemporary(temp, fd);
    }
    if (fd < 0) err = AccessDenied;
    return fd;
}

} // namespace

int File::createTemp(std::string_view path, std::string& tempPath)
{
    if (fd_ >= 0) close();
    error_ = 0;
    std::string dir = directoryPart(expand(path));   // ends in '\'
    const std::string hostDir = toHost(dir);
    if (hostDir.empty()) return fail(InvalidDrive);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = tempName();
        const std::string host = hostDir + (hostDir.back() == '/' ? "" : "/") + name;
        const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fail(openError(host, errno));
        }
        detail::noteTemporary(host, fd);
        fd_ = fd;
        mode_ = ReadWrite;
        buf_ = takeBuffer();
        tempPath = dir + name;
        return Ok;
    }
    return fail(AccessDenied);
}

int File::createReplacement(std::string_view path)
{
    const Located target = locate(path);
    if (target.mapped && target.exists) {
        if (const int rc = refuseReplacing(target.host, nullptr); rc != Ok) {
            if (fd_ >= 0) close();
            return fail(rc);
        }
    }
    const int rc = createBeside(target);
    checked_ = rc == Ok;
    return rc;
}

int File::createExclusive(std::string_view path)
{
    const Located target = locate(path);
    if (target.mapped && target.exists) {
        if (fd_ >= 0) close();
        return fail(FileExists);
    }
    const int rc = createBeside(target);
    exclusive_ = rc == Ok;
    return rc;
}

int File::createBeside(const Located& target)
{
    if (fd_ >= 0) close();
    error_ = 0;
    if (!target.mapped || target.host.empty()) return fail(InvalidDrive);
    std::string temp;
    int err = Ok;
    const int fd = openBeside(parentOf(target.host), temp, err);
    if (fd < 0) return fail(err);
    fd_ = fd;
    mode_ = ReadWrite;
    buf_ = takeBuffer();
    placeHost_ = target.host;
    tempHost_ = std::move(temp);
    replacing_ = target.exists;
    return Ok;
}

int File::commit(Placement placement, std::pair<std::uint64_t, std::uint64_t> notToReplace)
{
    exclusive_ = placement == Placement::NewOnly;
    notToReplace_ = notToReplace;
    return commit();
}

int File::commit()
{
    if (fd_ < 0 || placeHost_.empty()) return fail(InvalidHandle);
    int rc = finishWrites();
    if (rc == Ok) rc = place();
    if (rc != Ok) {
        discard();
        return fail(rc);
    }
    reset();
    return Ok;
}

// The bytes have all reached the host; the file takes its name.
int File::place()
{
    if (exclusive_) {
        // Linked rather than renamed: a file that took the name meanwhile stays.
        int rc = Ok;
        if (tempHost_.empty()) rc = linkUnnamed(fd_, placeHost_);
        else if (::link(tempHost_.c_str(), placeHost_.c_str()) != 0) rc = errorFromErrno(errno);
        if (rc != Ok) return rc;
        if (!tempHost_.empty()) ::unlink(tempHost_.c_str());
        tempHost_.clear();
        detail::noteCreated(placeHost_);
        return closeNamed();
    }
    if (tempHost_.empty() && !replacing_) {
        const int rc = linkUnnamed(fd_, placeHost_);
        if (rc == Ok) {
            detail::noteCreated(placeHost_);
            return closeNamed();
        }
        if (rc != FileExists) return rc;
    }
    // A file to replace, there from the start or since: refused where
    // creating it in place would be, else renamed over.
    if (!(checked_ && replacing_)) {
        std::pair<std::uint64_t, std::uint64_t> there{0, 0};
        if (const int refused = refuseReplacing(placeHost_, &there); refused != Ok) return refused;
        if (there.second != 0 && there == notToReplace_) return AccessDenied;
    }
    if (tempHost_.empty()) {
        const std::string dir = parentOf(placeHost_);
        for (int attempt = 0; tempHost_.empty(); ++attempt) {
            if (attempt == 100) return AccessDenied;
            const std::string temp = childOf(dir, tempName());
            const int rc = linkUnnamed(fd_, temp);
            if (rc == Ok) {
                tempHost_ = temp;
                detail::noteTemporary(temp, fd_);
            }
            else if (rc != FileExists) return rc;
        }
    }
    // Some file systems report a failed deferred write only at close.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) return closeError(errno);
    if (::rename(tempHost_.c_str(), placeHost_.c_str()) != 0) return errno == ENOENT ? PathNotFound : errorFromErrno(errno);
    tempHost_.clear();
    detail::noteCreated(placeHost_);
    return Ok;
}

// Closes a file that has its name already; one whose last writes fail
// there is removed again.
int File::closeNamed()
{
    // Some file systems report a failed deferred write only at close.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) {
        const int rc = closeError(errno);
        ::unlink(placeHost_.c_str());
        return rc;
    }
    return Ok;
}

// Closes a replacement that is not to be kept and removes what it wrote.
void File::discard()
{
    if (fd_ >= 0) ::close(fd_);
    if (!tempHost_.empty()) ::unlink(tempHost_.c_str());
    reset();
}

int writeFileAtomic(std::string_view path, std::string_view contents)
{
    std::string target = expand(path);
    std::string host = toHost(target);
    if (host.empty()) return InvalidDrive;

    bool replacing = false;
    mode_t keepMode = 0;
    struct stat st {};
    if (::lstat(host.c_str(), &st) == 0) {
        // A link is replaced through to the file it names, so the link stays.
        if (S_ISLNK(st.st_mode)) {
            if (char* real = ::realpath(host.c_str(), nullptr)) {
                host = real;
                std::free(real);
                target = fromHost(host);
                if (target.empty()) return AccessDenied;
            }
        }
        if (::stat(host.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode)) return AccessDenied;
            // The rename would get past a file the user may not write.
            if (::access(host.c_str(), W_OK) != 0) return AccessDenied;
            replacing = true;
            keepMode = st.st_mode & 07777;
        }
    }

    File f;
    std::string tempPath;
    if (const int rc = f.createTemp(target, tempPath); rc != Ok) return rc;
    const std::string tempHost = toHost(tempPath);
    const auto discard = [&](int rc) {
        if (f.isOpen()) f.close();
        ::unlink(tempHost.c_str());
        return rc;
    };
    if (replacing) f.setPermissions(keepMode);
    if (f.write(contents.data(), std::int64_t(contents.size())) != std::int64_t(contents.size()))
        return discard(f.lastError());
    if (const int rc = f.flush(); rc != Ok) return discard(rc);
    if (const int rc = f.close(); rc != Ok) return discard(rc);
    if (::rename(tempHost.c_str(), host.c_str()) != 0) return discard(errorFromErrno(errno));

    // The new name lasts only once the directory itself is on disk.
    const std::string dir = parentOf(host);
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return Ok;
}

} // namespace dos
