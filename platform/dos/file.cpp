#include "platform/dos/file.h"

#include "platform/dos/buffers.h"
#include "platform/dos/errors.h"
#include "platform/dos/internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

using detail::giveBack;
using detail::identityOf;
using detail::openError;
using detail::parentOf;
using detail::takeBuffer;

namespace {

// What copyFrom() asks the kernel for at a time.
constexpr std::size_t kKernelChunk = std::size_t(1) << 30;
// Past this size copyFrom() tells the host the file is read from start to end.
constexpr std::int64_t kLargeFile = std::int64_t(1) << 20;

int readError(int err)
{
    return err == EIO ? ReadFault : errorFromErrno(err);
}

} // namespace

int detail::openError(const std::string& host, int err)
{
    if (err != ENOENT) return errorFromErrno(err);
    const std::string parent = parentOf(host);
    struct stat st {};
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? FileNotFound : PathNotFound;
}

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
    endKnown_ = other.endKnown_;
    placeHost_ = std::move(other.placeHost_);
    tempHost_ = std::move(other.tempHost_);
    replacing_ = other.replacing_;
    exclusive_ = other.exclusive_;
    notToReplace_ = other.notToReplace_;
    checked_ = other.checked_;
    openedSize_ = other.openedSize_;
    openedTime_ = other.openedTime_;
    openedId_ = other.openedId_;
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
    endKnown_ = false;
    placeHost_.clear();
    tempHost_.clear();
    replacing_ = false;
    exclusive_ = false;
    notToReplace_ = {0, 0};
    checked_ = false;
    openedSize_ = 0;
    openedTime_ = {};
    openedId_ = {0, 0};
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
    mode_ = mode;
    openedSize_ = st.st_size;
    openedTime_ = st.st_mtim;
    openedId_ = identityOf(st);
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

int File::finishWrites()
{
    if (fd_ < 0) return fail(InvalidHandle);
    if (writeError_) return fail(writeError_);
    return flushWrites();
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
    if (detail::faultsArmed() || &source == this || source.writing_ || source.shortFill_) return 0;
    if (!writing_) {
        if (dropReadAhead() != Ok) return -1;
        writing_ = true;
    }
    const std::size_t held = source.len_ - source.pos_;
    if (held > 0 && write(source.buf_.data() + source.pos_, std::int64_t(held)) < 0) return -1;
    source.pos_ = source.len_;
    if (flushWrites() != Ok) return -1;
    // Read-ahead from the disk matters for a large file only.
    if (source.openedSize_ > kLargeFile) ::posix_fadvise(source.fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    auto moved = std::int64_t(held);
    // Never past the size the source had when opened: a file that grows
    // meanwhile is copied as it was then, with no further call to find its end.
    off_t at = ::lseek(source.fd_, 0, SEEK_CUR);
    if (at < 0) return moved;
    for (;;) {
        if (at >= source.openedSize_) {
            source.endKnown_ = true;
            return moved;
        }
        const auto want = std::size_t(std::min<std::int64_t>(std::int64_t(kKernelChunk), source.openedSize_ - at));
        const ssize_t n = ::copy_file_range(source.fd_, nullptr, fd_, nullptr, want, 0);
        if (n > 0) {
            moved += n;
            at += n;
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
    endKnown_ = false;
    if (offset < 0 || ::lseek(fd_, off_t(offset), SEEK_SET) < 0) return fail(offset < 0 ? InvalidHandle : errorFromErrno(errno));
    return Ok;
}

std::int64_t File::readAt(void* buf, std::int64_t count, std::int64_t offset)
{
    if (fd_ < 0) {
        fail(InvalidHandle);
        return -1;
    }
    if (const int e = detail::takeReadFault()) {
        fail(e);
        return -1;
    }
    auto* out = static_cast<char*>(buf);
    std::int64_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd_, out + got, std::size_t(count - got), off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(readError(errno));
            return -1;
        }
        if (n == 0) break;
        got += n;
    }
    return got;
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
    if (endKnown_ && !writing_ && pos_ == len_) {
        // Once only: a caller that asks again gets a fresh look.
        endKnown_ = false;
        return 0;
    }
    if (const int e = detail::takeReadFault()) {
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
    if (const int e = detail::takeWriteFault()) pendingFault_ = e;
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

bool File::changedSinceOpened() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return true;
    return st.st_size != openedSize_ || st.st_mtim.tv_sec != openedTime_.tv_sec
           || st.st_mtim.tv_nsec != openedTime_.tv_nsec;
}

int File::takeTimesOf(const File& source)
{
    struct stat st {};
    if (fd_ < 0 || source.fd_ < 0) return fail(InvalidHandle);
    if (::fstat(source.fd_, &st) != 0) return fail(errorFromErrno(errno));
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(fd_, times) != 0) return fail(errorFromErrno(errno));
    return Ok;
}

int File::takeModificationTime(std::int64_t seconds)
{
    if (fd_ < 0) return fail(InvalidHandle);
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    if (::futimens(fd_, times) != 0) return fail(errorFromErrno(errno));
    return Ok;
}

int File::setPermissions(unsigned mode)
{
    if (fd_ < 0) return InvalidHandle;
    return ::fchmod(fd_, mode_t(mode & 07777)) == 0 ? Ok : errorFromErrno(errno);
}

int File::takePermissionsOf(const File& source)
{
    struct stat st {};
    if (fd_ < 0 || source.fd_ < 0) return InvalidHandle;
    if (::fstat(source.fd_, &st) != 0) return errorFromErrno(errno);
    return setPermissions(st.st_mode);
}

std::pair<std::uint64_t, std::uint64_t> File::identity() const
{
    if (fd_ < 0) return {0, 0};
    // An opened file keeps what its open learned; a made one is asked.
    if (openedId_.second != 0) return openedId_;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return {0, 0};
    return identityOf(st);
}

} // namespace dos
