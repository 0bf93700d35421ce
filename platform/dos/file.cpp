// Buffered file handles, temporary files, atomic replacement, injected faults.
#include "platform/dos/dos.h"

#include <algorithm>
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

struct Fault {
    int nth = 0;
    int error = 0;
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
    if (f.nth <= 0 || --f.nth > 0) return Ok;
    const int e = f.error;
    f = {};
    return e;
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

std::string tempName()
{
    static std::mt19937 gen{std::random_device{}()};
    char name[16];
    std::snprintf(name, sizeof name, "~PB%05X.TMP", unsigned(gen() & 0xFFFFF));
    return name;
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
}

int File::fail(int error)
{
    error_ = error;
    return error;
}

int File::openHost(std::string_view path, int flags, Mode mode)
{
    if (fd_ >= 0) close();
    error_ = 0;
    const std::string host = toHost(path);
    if (host.empty()) return fail(InvalidDrive);
    // Non-blocking, so that a FIFO cannot hang the open; such a file is refused below.
    const int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return fail(openError(host, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(AccessDenied);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    mode_ = mode;
    buf_ = takeBuffer();
    return Ok;
}

int File::open(std::string_view path, Mode mode)
{
    const int flags = mode == Read ? O_RDONLY : mode == Write ? O_WRONLY : O_RDWR;
    return openHost(path, flags, mode);
}

int File::create(std::string_view path)
{
    return openHost(path, O_RDWR | O_CREAT | O_TRUNC, ReadWrite);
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
    if (const int e = takeFault(faults().read)) {
        fail(e);
        return -1;
    }
    if (writing_) {
        if (flushWrites() != Ok) return -1;
        writing_ = false;
        pos_ = len_ = 0;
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
    faults().write = nth > 0 ? Fault{nth, error} : Fault{};
}

void injectReadFault(int nth, int error)
{
    faults().read = nth > 0 ? Fault{nth, error} : Fault{};
}

void clearFaults()
{
    faults() = {};
}

} // namespace dos
