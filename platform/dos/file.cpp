// Buffered file handles, temporary files, atomic replacement, injected faults.
#include "platform/dos/dos.h"

#include "platform/dos/listing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {
namespace {

// Large enough that a caller moving 8 KiB blocks costs one host call per 32.
constexpr std::size_t kBufferSize = 256 * 1024;
// What copyFrom() asks the kernel for at a time.
constexpr std::size_t kKernelChunk = std::size_t(1) << 30;
// Past this size copyFrom() tells the host the file is read from start to end.
constexpr std::int64_t kLargeFile = std::int64_t(1) << 20;

// Buffers are recycled: allocating and clearing 256 KiB for every open would
// cost more than copying a small file.
std::mutex& poolLock()
{
    static std::mutex m;
    return m;
}

std::vector<std::vector<char>>& bufferPool()
{
    static std::vector<std::vector<char>> pool;
    return pool;
}

std::vector<char> takeBuffer()
{
    std::lock_guard<std::mutex> lock(poolLock());
    auto& pool = bufferPool();
    if (pool.empty()) return std::vector<char>(kBufferSize);
    std::vector<char> b = std::move(pool.back());
    pool.pop_back();
    return b;
}

void giveBack(std::vector<char>& b)
{
    if (b.size() != kBufferSize) return;
    std::lock_guard<std::mutex> lock(poolLock());
    if (bufferPool().size() < 8) bufferPool().push_back(std::move(b));
    b = {};
}

// Counted from every thread that reads or writes through File.
struct Fault {
    std::atomic<int> nth{0};
    std::atomic<int> error{0};
    void arm(int n, int e)
    {
        error = e;
        nth = n > 0 ? n : 0;
    }
};
struct Faults {
    Fault read, write;
};

Faults& faults()
{
    static Faults f;
    return f;
}

// Counts one call; returns the error when this is the call that is to fail.
int takeFault(Fault& f)
{
    int n = f.nth.load();
    while (n > 0 && !f.nth.compare_exchange_weak(n, n - 1)) {
    }
    return n == 1 ? f.error.load() : Ok;
}

int readError(int err)
{
    return err == EIO ? ReadFault : errorFromErrno(err);
}

// A missing file in an existing directory, or a missing directory.
int openError(const std::string& host, int err)
{
    if (err != ENOENT) return errorFromErrno(err);
    const std::string parent = host.substr(0, std::max<std::size_t>(host.rfind('/'), 1));
    struct stat st {};
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? FileNotFound : PathNotFound;
}

// "~PB<pid>-<tag>.TMP": whose it is, for removeAbandoned().
std::string tempName()
{
    thread_local std::mt19937 gen{std::random_device{}()};
    char name[48];
    std::snprintf(name, sizeof name, "~PB%ld-%05X.TMP", long(::getpid()), unsigned(gen() & 0xFFFFF));
    return name;
}

std::string parentOf(const std::string& host)
{
    return host.substr(0, std::max<std::size_t>(host.rfind('/'), 1));
}

std::string childOf(const std::string& dir, const std::string& name)
{
    return dir + (dir.back() == '/' ? "" : "/") + name;
}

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
    if (identity) *identity = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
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
    }
    if (fd < 0) err = AccessDenied;
    return fd;
}

} // namespace

File::~File()
{
    if (fd_ >= 0) close();
}

File::File(File&& other) noexcept
{
    *this = std::move(other);
}

File& File::operator=(File&& other) noexcept
{
    if (this == &other) return *this;
    if (fd_ >= 0) close();
    fd_ = other.fd_;
    error_ = other.error_;
    writeError_ = other.writeError_;
    pendingFault_ = other.pendingFault_;
    mode_ = other.mode_;
    writing_ = other.writing_;
    giveBack(buf_);
    buf_ = std::move(other.buf_);
    pos_ = other.pos_;
    len_ = other.len_;
    shortFill_ = other.shortFill_;
    untouched_ = other.untouched_;
    endKnown_ = other.endKnown_;
    placeHost_ = std::move(other.placeHost_);
    tempHost_ = std::move(other.tempHost_);
    replacing_ = other.replacing_;
    exclusive_ = other.exclusive_;
    notToReplace_ = other.notToReplace_;
    checked_ = other.checked_;
    openedSize_ = other.openedSize_;
    replaced_ = other.replaced_;
    other.reset();
    return *this;
}

void File::reset()
{
    fd_ = -1;
    writeError_ = 0;
    pendingFault_ = 0;
    writing_ = false;
    giveBack(buf_);
    pos_ = 0;
    len_ = 0;
    shortFill_ = false;
    untouched_ = endKnown_ = false;
    placeHost_.clear();
    tempHost_.clear();
    replacing_ = false;
    exclusive_ = false;
    notToReplace_ = {0, 0};
    checked_ = false;
    openedSize_ = 0;
    replaced_ = {0, 0};
}

int File::fail(int error)
{
    error_ = error;
    return error;
}

int File::openAt(const Located& where, int flags, Mode mode)
{
    if (fd_ >= 0) close();
    error_ = 0;
    if (!where.mapped || where.host.empty()) return fail(InvalidDrive);
    // Non-blocking, so that a FIFO cannot hang the open; such a file is
    // refused below. It changes nothing for an ordinary file.
    const int fd = ::open(where.host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return fail(openError(where.host, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(AccessDenied);
    }
    fd_ = fd;
    untouched_ = true;
    mode_ = mode;
    openedSize_ = st.st_size;
    buf_ = takeBuffer();
    return Ok;
}

int File::open(const Located& where, Mode mode)
{
    return openAt(where, mode == Read ? O_RDONLY : mode == Write ? O_WRONLY : O_RDWR, mode);
}

int File::open(std::string_view path, Mode mode)
{
    // Opening the exact name tells whether it exists, so the lookup need not;
    // only when it does not is the name looked for without regard to case.
    const Located spelled = locate(path, true);
    const int rc = open(spelled, mode);
    if (rc != FileNotFound && rc != PathNotFound) return rc;
    const Located found = locate(path);
    return found.host == spelled.host ? rc : open(found, mode);
}

int File::create(std::string_view path)
{
    // A file of another spelling is found first, and truncated.
    return openAt(locate(path), O_RDWR | O_CREAT | O_TRUNC, ReadWrite);
}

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
    std::pair<std::uint64_t, std::uint64_t> replaced{0, 0};
    if (target.mapped && target.exists) {
        if (const int rc = refuseReplacing(target.host, &replaced); rc != Ok) {
            if (fd_ >= 0) close();
            return fail(rc);
        }
    }
    const int rc = createBeside(target);
    replaced_ = replaced;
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

int File::finishWrites()
{
    if (fd_ < 0) return fail(InvalidHandle);
    if (writeError_) return fail(writeError_);
    return flushWrites();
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
            if (rc == Ok) tempHost_ = temp;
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

std::int64_t File::copyFrom(File& source)
{
    if (fd_ < 0 || source.fd_ < 0) {
        fail(InvalidHandle);
        return -1;
    }
    if (mode_ == Read || source.mode_ == Write) {
        fail(AccessDenied);
        return -1;
    }
    if (writeError_) {
        fail(writeError_);
        return -1;
    }
    // Injected faults count single read and write calls. A source whose
    // read-ahead already reached its end has nothing left for the kernel.
    const Faults& f = faults();
    if (f.read.nth > 0 || f.write.nth > 0 || &source == this || source.writing_ || source.shortFill_) return 0;
    if (!writing_) {
        if (dropReadAhead() != Ok) return -1;
        writing_ = true;
    }
    // Untouched, the source is read from its start: once the size it had
    // when opened has moved, the file is copied as it was then, with no
    // further call to find its end.
    const bool fromStart = source.untouched_;
    source.untouched_ = false;
    const std::size_t held = source.len_ - source.pos_;
    if (held > 0 && write(source.buf_.data() + source.pos_, std::int64_t(held)) < 0) return -1;
    source.pos_ = source.len_;
    if (flushWrites() != Ok) return -1;
    // Read-ahead from the disk matters for a large file only.
    if (source.openedSize_ > kLargeFile) ::posix_fadvise(source.fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    auto moved = std::int64_t(held);
    for (;;) {
        if (fromStart && moved == source.openedSize_) {
            source.endKnown_ = true;
            return moved;
        }
        const ssize_t n = ::copy_file_range(source.fd_, nullptr, fd_, nullptr, kKernelChunk, 0);
        if (n > 0) {
            moved += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The end of the file, or the host cannot (here, or any more): read()
        // and write() go on from where it stopped and meet any failure themselves.
        return moved;
    }
}

std::int64_t File::readHost(char* to, std::size_t count)
{
    for (;;) {
        const ssize_t n = ::read(fd_, to, count);
        if (n >= 0) return n;
        if (errno != EINTR) {
            fail(readError(errno));
            return -1;
        }
    }
}

int File::writeHost(const char* from, std::size_t count)
{
    if (pendingFault_) {
        writeError_ = pendingFault_;
        pendingFault_ = 0;
        return fail(writeError_);
    }
    while (count > 0) {
        const ssize_t n = ::write(fd_, from, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that stores nothing without saying why is a full disk.
            writeError_ = n == 0 ? DiskFull : errorFromErrno(errno);
            return fail(writeError_);
        }
        from += n;
        count -= std::size_t(n);
    }
    return Ok;
}

int File::flushWrites()
{
    if (!writing_ || pos_ == 0) return Ok;
    const std::size_t held = pos_;
    pos_ = 0;
    return writeHost(buf_.data(), held);
}

// Before writing after reading, the host's position goes back to where the
// caller is, not where the read-ahead stopped.
int File::dropReadAhead()
{
    if (!writing_ && pos_ < len_) {
        if (::lseek(fd_, -off_t(len_ - pos_), SEEK_CUR) < 0) return fail(errorFromErrno(errno));
    }
    pos_ = len_ = 0;
    shortFill_ = false;
    return Ok;
}

int File::seek(std::int64_t offset)
{
    if (fd_ < 0) return fail(InvalidHandle);
    if (writing_) {
        if (const int rc = flushWrites(); rc != Ok) return rc;
        writing_ = false;
    }
    pos_ = len_ = 0;
    shortFill_ = false;
    untouched_ = endKnown_ = false;
    if (offset < 0 || ::lseek(fd_, off_t(offset), SEEK_SET) < 0) return fail(offset < 0 ? InvalidHandle : errorFromErrno(errno));
    return Ok;
}

std::int64_t File::read(void* buf, std::int64_t count)
{
    if (fd_ < 0) {
        fail(InvalidHandle);
        return -1;
    }
    if (mode_ == Write) {
        fail(AccessDenied);
        return -1;
    }
    if (count <= 0) return 0;
    untouched_ = false;
    if (endKnown_ && !writing_ && pos_ == len_) {
        // Once only: a caller that asks again gets a fresh look.
        endKnown_ = false;
        return 0;
    }
    if (const int e = takeFault(faults().read)) {
        fail(e);
        return -1;
    }
    if (writing_) {
        if (flushWrites() != Ok) return -1;
        writing_ = false;
        pos_ = len_ = 0;
        shortFill_ = false;
    }
    char* out = static_cast<char*>(buf);
    const auto want = static_cast<std::size_t>(count);
    std::size_t got = 0;
    while (got < want) {
        if (pos_ < len_) {
            const std::size_t n = std::min(len_ - pos_, want - got);
            std::memcpy(out + got, buf_.data() + pos_, n);
            pos_ += n;
            got += n;
            continue;
        }
        // The last fill found the end of the file: no need to ask the host
        // again to return a short count. A caller that asks again gets a
        // fresh look, so a file that grows is still read on.
        if (got > 0 && shortFill_) break;
        // A block as large as the buffer goes straight to the caller.
        const bool direct = want - got >= buf_.size();
        const std::int64_t n = direct ? readHost(out + got, want - got) : readHost(buf_.data(), buf_.size());
        if (n < 0) return -1;
        if (n == 0) break;
        if (direct) {
            got += std::size_t(n);
        } else {
            pos_ = 0;
            len_ = std::size_t(n);
            shortFill_ = len_ < buf_.size();
        }
    }
    return std::int64_t(got);
}

std::int64_t File::write(const void* buf, std::int64_t count)
{
    if (fd_ < 0) {
        fail(InvalidHandle);
        return -1;
    }
    if (mode_ == Read) {
        fail(AccessDenied);
        return -1;
    }
    if (writeError_) {
        fail(writeError_);
        return -1;
    }
    if (count <= 0) return 0;
    if (const int e = takeFault(faults().write)) pendingFault_ = e;
    if (!writing_) {
        if (dropReadAhead() != Ok) return -1;
        writing_ = true;
    }
    const char* in = static_cast<const char*>(buf);
    auto left = static_cast<std::size_t>(count);
    while (left > 0) {
        if (pos_ == 0 && left >= buf_.size()) {
            if (writeHost(in, left) != Ok) return -1;
            break;
        }
        const std::size_t n = std::min(buf_.size() - pos_, left);
        std::memcpy(buf_.data() + pos_, in, n);
        pos_ += n;
        in += n;
        left -= n;
        if (pos_ == buf_.size() && flushWrites() != Ok) return -1;
    }
    return count;
}

int File::flush()
{
    if (fd_ < 0) return fail(InvalidHandle);
    if (writeError_) return fail(writeError_);
    if (const int rc = flushWrites(); rc != Ok) return rc;
    if (mode_ != Read && ::fsync(fd_) != 0) {
        writeError_ = errno == EIO ? WriteFault : errorFromErrno(errno);
        return fail(writeError_);
    }
    return Ok;
}

int File::close()
{
    if (fd_ < 0) return fail(InvalidHandle);
    // An uncommitted replacement is dropped, its bytes unwritten.
    if (!placeHost_.empty()) {
        const int rc = writeError_;
        discard();
        if (rc != Ok) fail(rc);
        return rc;
    }
    flushWrites();
    int rc = writeError_;
    // Some file systems report a failed deferred write only here.
    if (::close(fd_) != 0 && rc == Ok && errno != EINTR) rc = errno == EIO ? WriteFault : errorFromErrno(errno);
    reset();
    if (rc != Ok) fail(rc);
    return rc;
}

std::int64_t File::size() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    std::int64_t size = st.st_size;
    if (writing_ && pos_ > 0) {
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        if (at >= 0) size = std::max<std::int64_t>(size, at + std::int64_t(pos_));
    }
    return size;
}

std::pair<std::uint64_t, std::uint64_t> File::identity() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {0, 0};
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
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
    if (replacing) ::chmod(tempHost.c_str(), keepMode);
    if (f.write(contents.data(), std::int64_t(contents.size())) != std::int64_t(contents.size()))
        return discard(f.lastError());
    if (const int rc = f.flush(); rc != Ok) return discard(rc);
    if (const int rc = f.close(); rc != Ok) return discard(rc);
    if (::rename(tempHost.c_str(), host.c_str()) != 0) return discard(errorFromErrno(errno));

    // The new name lasts only once the directory itself is on disk.
    const std::string dir = host.substr(0, std::max<std::size_t>(host.rfind('/'), 1));
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return Ok;
}

void injectWriteFault(int nth, int error)
{
    faults().write.arm(nth, error);
}

void injectReadFault(int nth, int error)
{
    faults().read.arm(nth, error);
}

void clearFaults()
{
    faults().read.arm(0, 0);
    faults().write.arm(0, 0);
}

} // namespace dos
