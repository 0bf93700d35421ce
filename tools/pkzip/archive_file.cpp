#include "tools/pkzip/archive_file.h"

#include "tools/pkzip/failure.h"
#include "tools/pkzip/inputs.h"
#include "tools/pkzip/progress.h"

#include "platform/dos/temporary.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace pkzip {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

// The temporary name of the archive being written, removed again when a
// signal ends the run before the archive has its own name.
char temporaryName[4096];
// Set before the name appears on the disk, so a signal arriving in between still finds the file to
// remove. The type is one that a signal handler may read.
volatile std::sig_atomic_t temporaryNamed = 0;

constexpr int kGuardedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Raises the signal again with its default action, so the parent process sees a run ended by that
// signal. Only calls permitted in a signal handler are made here.
void removeTemporaryAndDie(int sig)
{
    if (temporaryNamed) ::unlink(temporaryName);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// The guarded signals wait while a name is taken and temporaryNamed set, so
// that a signal between the two neither leaves our file nor removes another's.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        ::sigemptyset(&set);
        for (const int sig : kGuardedSignals) ::sigaddset(&set, sig);
        ::sigprocmask(SIG_BLOCK, &set, &before_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

bool writeAll(int fd, const unsigned char* data, std::size_t n, std::uint64_t at, int& err)
{
    for (std::size_t done = 0; done < n;) {
        const ssize_t k = ::pwrite(fd, data + done, n - done, static_cast<off_t>(at + done));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            // A write of 0 bytes sets no errno. It is treated as a full disk, as the loop would
            // otherwise never end.
            err = k < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(k);
    }
    return true;
}

// The caller's journal (PKZIP_JOURNAL_FD) hears of the temporary name, so
// that if this run dies the caller's next run removes exactly that file.
void journalTemporary(const std::string& path, int fd)
{
    static const int journal = handedDescriptor("PKZIP_JOURNAL_FD");
    dos::appendToJournal(journal, path, fd);
}

} // namespace

ArchiveFile::ArchiveFile(std::string path, std::string shown) : path_(std::move(path)), shown_(std::move(shown))
{
    unnamed_ = true;
    fd_ = ::open(directoryOf(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        unnamed_ = false;
        const SignalsHeld held;
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporaryNamed = 1;
            journalTemporary(path_, fd_);
        }
    }
    if (fd_ < 0) throw Failure{"cannot create " + shown_ + ": " + errnoText(errno)};
    buf_ = std::make_unique_for_overwrite<unsigned char[]>(kBufferSize);
}

ArchiveFile::~ArchiveFile()
{
    // commit sets fd_ to -1, so an open descriptor here means that the archive was not finished.
    // An unnamed file vanishes with the close, and a named one has to be removed.
    if (fd_ >= 0) {
        ::close(fd_);
        if (!unnamed_) ::unlink(path_.c_str());
        temporaryNamed = 0;
    }
}

void ArchiveFile::fail(int err) const
{
    throw Failure{"cannot write " + shown_ + ": " + errnoText(err)};
}

void ArchiveFile::flush()
{
    int err = 0;
    if (!writeAll(fd_, buf_.get(), len_, base_, err)) fail(err);
#ifdef SYNC_FILE_RANGE_WRITE
    // Starts the write-back without waiting for it. The result is ignored because the fsync in
    // commit is what decides.
    if (len_ > 0) ::sync_file_range(fd_, static_cast<off_t>(base_), static_cast<off_t>(len_), SYNC_FILE_RANGE_WRITE);
#endif
    base_ += len_;
    len_ = 0;
}

void ArchiveFile::write(const unsigned char* data, std::size_t n)
{
    while (n > 0) {
        // Flushes only when more bytes arrive, so rewrite can still change a block that has just
        // filled up in memory.
        if (len_ == kBufferSize) flush();
        const std::size_t m = std::min(n, kBufferSize - len_);
        std::memcpy(buf_.get() + len_, data, m);
        len_ += m;
        data += m;
        n -= m;
    }
}

void ArchiveFile::write(std::string_view bytes)
{
    write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The range must end at or before offset(), as nothing here extends the file or the buffer.
void ArchiveFile::rewrite(std::uint64_t at, std::string_view bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    // The part still in the buffer changes there; the rest on the disk.
    if (at + n > base_) {
        // With base_ 100, 4 bytes at 98 give from = 2: the last two go to buf_[0] and buf_[1], and
        // the first two are written to the disk at 98.
        const std::size_t from = at >= base_ ? 0 : static_cast<std::size_t>(base_ - at);
        std::memcpy(buf_.get() + (at + from - base_), data + from, n - from);
        n = from;
    }
    int err = 0;
    if (n > 0 && !writeAll(fd_, data, n, at, err)) fail(err);
}

void ArchiveFile::commit()
{
    flush();
    if (::fsync(fd_) != 0) fail(errno);
    if (unnamed_) {
        // The complete archive takes the temporary name, through its descriptor.
        // The journal hears of it first: killed just after the link, the name
        // is still removed by the next run; a name someone else took is not,
        // its file being another.
        journalTemporary(path_, fd_);
        const SignalsHeld held;
        if (::linkat(fd_, "", AT_FDCWD, path_.c_str(), AT_EMPTY_PATH) != 0) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) != 0) fail(errno);
        }
        temporaryNamed = 1;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(path_.c_str());
        temporaryNamed = 0;
        fail(err);
    }
}

void guardTemporary(const std::string& path)
{
    std::snprintf(temporaryName, sizeof temporaryName, "%s", path.c_str());
    for (const int sig : kGuardedSignals) ::signal(sig, removeTemporaryAndDie);
}

void removeTemporary()
{
    if (temporaryNamed) ::unlink(temporaryName);
    temporaryNamed = 0;
}

// commit leaves the flag set on success, so this call has to follow once the temporary name is no
// longer in use.
void forgetTemporary() { temporaryNamed = 0; }

} // namespace pkzip
