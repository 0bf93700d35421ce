// Temporary names that say whose they are, and directories of one process's own.
#include "platform/dos/temporary.h"

#include "platform/dos/drives.h"
#include "platform/dos/errors.h"
#include "platform/dos/internal.h"
#include "platform/dos/listing.h"
#include "platform/dos/resolution.h"
#include "platform/dos/text.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {
namespace {

// Makes temporary names that carry their maker's process id, and sweeps away those whose maker has
// ended. Files, links kept aside and private directories share one form, prefix, id, '-' and a
// tail, so a single parser reads the owner back from a directory entry. The format strings below
// spell the prefix out themselves and must change together with this constant. A private directory
// is also held by a flock while its object owns it, and the sweep needs both that lock and an
// ended owner before deleting one.
constexpr std::string_view kPrefix = "~PB";

// The owner's process id for a name of the layer's temporary form, 0 for any other name.
long temporaryOwner(std::string_view name)
{
    if (!name.starts_with(kPrefix)) return 0;
    name.remove_prefix(kPrefix.size());
    long pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // "~PB123-1" gives 123; "~PB123" gives 0, the end being tested before *end is read. An id too
    // large for long fails in ec.
    if (ec != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-') return 0;
    return pid;
}

// An abandoned private directory and what is in it; never through a link.
void removeTree(const std::string& host)
{
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
}

// A private directory whose lock nobody holds and whose owner has ended.
bool abandonedDirectory(const std::string& host, long owner)
{
    const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // The lock settles it for an owner that got as far as taking it; the
    // process id for one killed between making the directory and locking it.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // The removal runs with the lock still held; closing fd then releases it.
    const bool abandoned = free && ownerEnded(owner);
    if (abandoned) removeTree(host);
    ::close(fd);
    return abandoned;
}

} // namespace

std::string detail::tempName()
{
    // One generator per thread, so concurrent callers need no lock. The name is not checked
    // against any directory.
    thread_local std::mt19937 gen{std::random_device{}()};
    char name[48];
    std::snprintf(name, sizeof name, "~PB%ld-%05X.TMP", long(::getpid()), unsigned(gen() & 0xFFFFF));
    return name;
}

bool ownerEnded(long pid)
{
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and only tests the id. EPERM means the process exists under
    // another user, so only ESRCH counts as ended.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void removeAbandoned(std::string_view dir)
{
    const std::string host = toHost(dir);
    if (host.empty()) return;
    DIR* d = ::opendir(host.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const long owner = temporaryOwner(e->d_name);
        // This process's own temporaries may still be in use.
        if (owner == 0 || owner == long(::getpid())) continue;
        std::string path = host;
        if (path.back() != '/') path += '/';
        path += e->d_name;
        struct stat st {};
        // lstat, so that a symbolic link is seen as itself: neither branch below takes it.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) abandonedDirectory(path, owner);
        else if (S_ISREG(st.st_mode) && ownerEnded(owner)) ::unlink(path.c_str());
    }
    ::closedir(d);
}

int linkAside(std::string_view path, std::string& aside)
{
    const std::string dosPath = expand(path);
    const std::string host = toHost(dosPath);
    if (host.empty()) return InvalidDrive;
    const std::string dir = directoryPart(dosPath);
    // The link goes into the file's own directory, since a hard link cannot cross file systems.
    const std::string hostDir = host.substr(0, host.rfind('/') + 1);
    for (unsigned n = 1; n < 1000; ++n) {
        char name[48];
        std::snprintf(name, sizeof name, "~PB%ld-K%u.TMP", long(::getpid()), n);
        // link() never overwrites: a taken number gives EEXIST and the next is tried.
        if (::link(host.c_str(), (hostDir + name).c_str()) == 0) {
            detail::noteCreated(hostDir + name);
            aside = dir + name;
            return Ok;
        }
        if (errno != EEXIST) return errno == ENOENT ? FileNotFound : errorFromErrno(errno);
    }
    return AccessDenied;
}

std::pair<std::uint64_t, std::uint64_t> fileIdentity(std::string_view path)
{
    const std::string host = toHost(path);
    struct stat st {};
    // Hard links to one file give equal pairs. {0, 0} means no answer, so two missing paths also
    // compare equal.
    if (host.empty() || ::stat(host.c_str(), &st) != 0) return {0, 0};
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

PrivateDirectory::~PrivateDirectory()
{
    remove();
}

int PrivateDirectory::create(std::string_view parent)
{
    // One object owns at most one directory; the earlier one goes even if making the new one
    // fails.
    remove();
    const std::string parentDos = expand(parent);
    const std::string parentHost = toHost(parentDos);
    if (parentHost.empty()) return InvalidDrive;
    for (unsigned n = 1; n < 1000; ++n) {
        char name[40];
        std::snprintf(name, sizeof name, "~PB%ld-%u", long(::getpid()), n);
        std::string host = parentHost + (parentHost.back() == '/' ? "" : "/") + name;
        if (::mkdir(host.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return errno == ENOENT ? PathNotFound : errorFromErrno(errno);
        }
        // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, and with it
        // the lock.
        const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
            // Taken before close() and rmdir(), which may change errno.
            const int err = errorFromErrno(errno);
            if (fd >= 0) ::close(fd);
            ::rmdir(host.c_str());
            return err;
        }
        detail::noteCreated(host, DT_DIR);
        lock_ = fd;
        host_ = std::move(host);
        path_ = parentDos + (parentDos.back() == '\\' ? "" : "\\") + name;
        return Ok;
    }
    return AccessDenied;
}

int PrivateDirectory::remove()
{
    // An empty host_ marks that nothing is owned, so a repeated call, or the destructor after it,
    // does nothing.
    if (host_.empty()) return Ok;
    std::error_code ec;
    std::filesystem::remove_all(host_, ec);
    // The lock goes last, so no one else sees the directory unlocked.
    ::close(lock_);
    lock_ = -1;
    host_.clear();
    path_.clear();
    // The members are cleared even when deletion failed, so a second call does not retry.
    return ec ? errorFromErrno(ec.value()) : Ok;
}

} // namespace dos
