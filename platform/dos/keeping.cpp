// A file kept aside while something else may replace it, and a name that
// one run at a time works on.
#include "platform/dos/keeping.h"

#include "platform/dos/drives.h"
#include "platform/dos/errors.h"
#include "platform/dos/file.h"
#include "platform/dos/internal.h"
#include "platform/dos/listing.h"
#include "platform/dos/resolution.h"
#include "platform/dos/text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

using detail::identityAt;
using detail::identityOf;
using detail::parentOf;

namespace {

// What a lock is keyed by: the name's folder as the host resolves it (links
// and all), and the name in capitals, as DOS names are one in any case.
std::string lockKey(const std::string& host)
{
    const std::size_t cut = host.rfind('/');
    std::string folder = host.substr(0, cut == std::string::npos ? 0 : cut);
    if (char* real = ::realpath(folder.empty() ? "/" : folder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    return folder + "/" + upper(cut == std::string::npos ? host : host.substr(cut + 1));
}

std::string lockFileName(const std::string& key)
{
    std::uint64_t h = 0xcbf29ce484222325ull;   // FNV-1a
    for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    char name[40];
    std::snprintf(name, sizeof name, "~PBL-%016llX.LCK", static_cast<unsigned long long>(h));
    return name;
}

constexpr std::string_view kLockMark = "PBLOCK ";

// Copies what is left of `from` to `to`; false when a read or write failed.
bool copyRest(File& from, File& to)
{
    if (to.copyFrom(from) < 0) return false;
    constexpr std::int64_t block = 256 * 1024;
    const auto buf = std::make_unique_for_overwrite<char[]>(block);
    for (;;) {
        const std::int64_t got = from.read(buf.get(), block);
        if (got < 0) return false;
        if (got > 0 && to.write(buf.get(), got) != got) return false;
        if (got < block) return true;
    }
}

} // namespace

KeptFile::~KeptFile()
{
    if (!settled_) restore();
}

int KeptFile::keep(std::string_view path)
{
    path_ = expand(path);
    const Located where = locate(path_);
    if (!where.mapped || where.host.empty()) return InvalidDrive;
    host_ = where.host;
    before_ = {0, 0};
    File source;
    if (const int rc = source.open(where, File::Read); rc != Ok) {
        if (rc != FileNotFound) return rc;
        settled_ = false;   // nothing to keep; a file that takes the name may have to go
        return Ok;
    }
    before_ = source.identity();

    const std::string dir = parentOf(host_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = dir + "/" + detail::tempName();
        File copy;
        if (const int rc = copy.createBeside({true, aside, false, true}); rc != Ok) return rc;
        // Before a byte is in it; on a file system that keeps no permissions
        // the copy goes without them.
        copy.takePermissionsOf(source);
        if (!copyRest(source, copy) || copy.takeTimesOf(source) != Ok || copy.flush() != Ok)
            return copy.lastError() ? copy.lastError() : source.lastError() ? source.lastError() : ReadFault;
        // Journalled before it takes its name, so that a run that dies once
        // it has one is put right by the next; a record of a name it never
        // took proves nothing of the file there (another inode).
        detail::journal(detail::KeptCopy, copy.identity(), aside, host_);
        const int rc = copy.commit(File::Placement::NewOnly);
        if (rc == FileExists) {
            source.seek(0);
            continue;
        }
        if (rc != Ok) return rc;
        asideHost_ = aside;
        aside_ = directoryPart(path_) + aside.substr(aside.rfind('/') + 1);
        settled_ = false;
        return Ok;
    }
    return AccessDenied;
}

bool KeptFile::replaced() const
{
    const Identity now = identityAt(host_);
    return now.second != 0 && now != before_;
}

void KeptFile::noteReplacement()
{
    if (const Identity now = identityAt(host_); now.second != 0) detail::journal(detail::Replacement, now, host_);
}

void KeptFile::accept()
{
    settled_ = true;
    detail::journal(detail::Accepted, {0, 0}, host_);
    if (!asideHost_.empty()) ::unlink(asideHost_.c_str());
    asideHost_.clear();
    aside_.clear();
}

int KeptFile::restore()
{
    settled_ = true;
    if (asideHost_.empty()) {
        if (replaced()) ::unlink(host_.c_str());   // no file rather than a doubtful one
        return Ok;
    }
    if (::rename(asideHost_.c_str(), host_.c_str()) != 0) return errorFromErrno(errno);
    detail::noteCreated(host_);
    asideHost_.clear();
    aside_.clear();
    return Ok;
}

NameLock::~NameLock()
{
    release();
}

int NameLock::tryAcquire(std::string_view root, std::string_view path)
{
    const std::string host = toHost(path);
    if (host.empty()) return InvalidDrive;
    return tryAcquireHost(root, host);
}

int NameLock::tryAcquireHost(std::string_view root, const std::string& host)
{
    release();
    const std::string rootHost = toHost(root);
    if (rootHost.empty()) return InvalidDrive;
    const std::string key = lockKey(host);
    const std::string file = rootHost + (rootHost.back() == '/' ? "" : "/") + lockFileName(key);
    for (;;) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return errno == ENOENT ? PathNotFound : errorFromErrno(errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return AccessDenied;
        }
        // Its holder may have removed it just before letting go: then the
        // lock is on a file no one else will open, and the name is tried again.
        struct stat mine {}, named {};
        if (::fstat(fd, &mine) == 0 && ::stat(file.c_str(), &named) == 0 && mine.st_ino == named.st_ino
            && mine.st_dev == named.st_dev) {
            if (mine.st_size == 0) {
                // Unmarked (when this write fails), it still locks; it is only not removed.
                const std::string mark = std::string(kLockMark) + key + "\n";
                [[maybe_unused]] const ssize_t n = ::pwrite(fd, mark.data(), mark.size(), 0);
            }
            fd_ = fd;
            key_ = key;
            file_ = file;
            detail::journal(detail::LockHeld, identityOf(mine), file, host);
            return Ok;
        }
        ::close(fd);
    }
}

bool NameLock::locks(const std::string& host) const
{
    return fd_ >= 0 && lockKey(host) == key_;
}

void NameLock::release()
{
    if (fd_ < 0) return;
    // Removed while held, and only when it says it is one of ours.
    char head[8] = {};
    if (::pread(fd_, head, kLockMark.size(), 0) == ssize_t(kLockMark.size())
        && std::string_view(head, kLockMark.size()) == kLockMark)
        ::unlink(file_.c_str());
    ::close(fd_);
    fd_ = -1;
    key_.clear();
    file_.clear();
}

} // namespace dos
