#include "core/backup/CopyEngine.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>

namespace {

constexpr std::int64_t kCopyBlock = 8192;
// The copy is summed in blocks of this size.
constexpr std::int64_t kSumBlock = 256 * 1024;

EFCreateError createError(std::string_view dest)
{
    return EFCreateError("Cannot create file " + std::string(dest));
}

EFWriteError writeError(std::string_view dest, int code)
{
    std::string message = "Cannot write file " + std::string(dest);
    if (code == dos::DiskFull) message += ", the disk is full";
    return EFWriteError(message);
}

} // namespace

CopyJob LocateCopy(std::string_view Source, std::string_view Dest)
{
    return {std::string(Source), std::string(Dest), dos::locate(Source, true), dos::locate(Dest)};
}

namespace {

// One block a thread, for all the copies it makes and sums.
char* threadBlock()
{
    thread_local const auto block = std::make_unique_for_overwrite<char[]>(std::size_t(kSumBlock));
    return block.get();
}

std::uint32_t crcOfCopy(const CopyJob& job, dos::File& copy, std::int64_t size)
{
    char* const buffer = threadBlock();
    std::uint32_t crc = 0;
    for (std::int64_t at = 0; at < size;) {
        const std::int64_t got = copy.readAt(buffer, std::min(kSumBlock, size - at), at);
        if (got <= 0) throw EFReadError("Error reading file " + job.source);
        crc = std::uint32_t(libdeflate_crc32(crc, buffer, std::size_t(got)));
        at += got;
    }
    return crc;
}

} // namespace

PreparedCopy PrepareCopy(const CopyJob& job)
{
    PreparedCopy copy;

    dos::File source;
    if (const int rc = source.open(job.from, dos::File::Read); rc != dos::Ok) {
        // Perhaps there in another letter case: only the owner of the lookups can tell.
        if (rc == dos::FileNotFound || rc == dos::PathNotFound) copy.lookAgain_ = true;
        else throw EFOpenError("Cannot open file " + job.source);
        return copy;
    }
    const std::int64_t sourceSize = source.sizeWhenOpened();
    copy.source_ = source.identity();

    // The copy takes Dest's name only once complete, so until then an older
    // Dest stays as it is, and a failure on the way (the handle closed by its
    // destructor) or a crash leaves nothing behind; one made in place has
    // its new name at once, and a failure on the way removes it again. What
    // holds that name already (put there by someone else) is replaced, as
    // any Dest is, never written through.
    dos::File& target = copy.target_;
    const bool named = job.inPlace && target.createNamed(job.to) == dos::Ok;
    if (!named && target.createBeside(job.to) != dos::Ok) throw createError(job.dest);

    // The bytes move inside the kernel where the host can (a file system
    // that shares blocks shares them: a staged copy then takes no room); the
    // blocks do whatever it leaves, all of it where it cannot. Never past
    // the size the source had when opened.
    std::int64_t copied = target.copyFrom(source);
    if (copied < 0) throw writeError(job.dest, target.lastError());
    char* const buffer = threadBlock();
    while (copied < sourceSize) {
        const std::int64_t got = source.read(buffer, std::min(kCopyBlock, sourceSize - copied));
        if (got < 0) throw EFReadError("Error reading file " + job.source);
        if (got == 0) break;
        if (target.write(buffer, got) != got) throw writeError(job.dest, target.lastError());
        copied += got;
    }
    copy.size_ = copied;
    copy.whole_ = copied == sourceSize;
    copy.changed_ = !copy.whole_ || source.changedSinceOpened();

    // Buffered writes that fail late report it here.
    if (const int rc = target.finishWrites(); rc != dos::Ok) throw writeError(job.dest, rc);
    // The sum is of the copy as the host holds it: exactly the bytes staged.
    if (job.checksum) copy.crc_ = crcOfCopy(job, target, copied);
    if (job.keepDate && target.takeTimesOf(source) != dos::Ok) throw writeError(job.dest, target.lastError());
    return copy;
}

bool CommitCopy(CopyJob& job, PreparedCopy& copy, bool mayReplace)
{
    if (copy.lookAgain_) {
        const dos::Located found = dos::locate(job.source);
        if (found.host == job.from.host) throw EFOpenError("Cannot open file " + job.source);
        job.from = found;
        copy = PrepareCopy(job);
        if (copy.lookAgain_) throw EFOpenError("Cannot open file " + job.source);
    }
    // A read-only Dest, a directory, or the source itself under another
    // spelling or through a link is refused, as creating it in place would be.
    const auto placement = mayReplace ? dos::File::Placement::Replace : dos::File::Placement::NewOnly;
    const int committed = copy.target_.commit(placement, copy.source_);
    if (committed == dos::FileExists && !mayReplace) return false;   // made by someone else meanwhile
    if (committed != dos::Ok) throw createError(job.dest);
    return true;
}

void CopyFile(std::string_view Source, std::string_view Dest)
{
    CopyJob job = LocateCopy(Source, Dest);
    PreparedCopy copy = PrepareCopy(job);
    // A short read before the end would otherwise pass as a complete copy.
    if (!copy.whole()) throw EFReadError("Error reading file " + job.source);
    CommitCopy(job, copy, true);
}
