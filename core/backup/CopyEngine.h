// The copy engine: a file copied whole into a new file that takes its name
// only when complete, in one call or in three steps for copies made on
// other threads. Failures raise the stream errors of core/helpers/Helpers.h.
#pragma once

#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Copies the whole of Source to Dest in blocks of 8192 bytes. The copy is a
// new file beside Dest that takes Dest's name only when complete (unnamed
// until then where the host allows), so a failed or killed copy leaves an
// older Dest untouched and no partial file under Dest's name. Dest gets
// ordinary attributes and the time of the copy. Raises one of the stream
// errors (EFOpenError, EFCreateError, EFReadError, EFWriteError) on failure.
void CopyFile(std::string_view Source, std::string_view Dest);

// CopyFile in three steps, so that the bytes can be copied on other threads
// (the DOS layer's lookups belong to the one thread that owns them; file
// handles to any): LocateCopy on the owning thread, the work of PrepareCopy
// on any, CommitCopy on the owning thread or, for a copy that needs no
// lookup again, on any.
struct CopyJob {
    std::string source, dest;   // as the caller names them, for messages
    dos::Located from, to;
    bool keepDate = false;      // the copy takes the source's modification time
    bool checksum = false;      // the CRC-32 of the copy's bytes is worked out once they are written
    // The copy is made under Dest's name from the start: a new name in a
    // directory of the run's own, which nothing reads before the run is done
    // with it, so a name taken only once complete would add nothing.
    bool inPlace = false;
};
CopyJob LocateCopy(std::string_view Source, std::string_view Dest);

// A complete copy of the source in a new file beside Dest that has no name
// yet; dropped, it leaves nothing behind.
class PreparedCopy {
public:
    PreparedCopy() = default;
    PreparedCopy(PreparedCopy&&) noexcept = default;
    PreparedCopy& operator=(PreparedCopy&&) noexcept = default;
    // The bytes copied: at most the source's size when it was opened (after
    // CommitCopy, of the source it found again where it had to look).
    std::int64_t size() const { return size_; }
    // The CRC-32 of those bytes, for a job that asked for it.
    std::uint32_t crc() const { return crc_; }
    // The source's size or modification time changed while it was copied:
    // the copy holds what was read, never more than its size when opened.
    bool changed() const { return changed_; }
    // It holds the source's size when opened (none came up short).
    bool whole() const { return whole_; }
    // The source was not found as located: CommitCopy looks for it again,
    // which only the owner of the lookups may do.
    bool needsLookup() const { return lookAgain_; }

private:
    friend PreparedCopy PrepareCopy(const CopyJob& job);
    friend bool CommitCopy(CopyJob& job, PreparedCopy& copy, bool mayReplace);
    dos::File target_;
    std::pair<std::uint64_t, std::uint64_t> source_{0, 0};
    bool lookAgain_ = false;   // the source was not found as located
    std::int64_t size_ = 0;
    std::uint32_t crc_ = 0;
    bool changed_ = false, whole_ = true;
};
// Raises what CopyFile raises, on the calling thread, save for a source not
// found as located, which CommitCopy looks for again, and a source that ends
// sooner than it did when opened (changed()).
PreparedCopy PrepareCopy(const CopyJob& job);
// Gives the copy Dest's name: replacing an older Dest, or without
// `mayReplace` only where none is (false, nothing changed, when one is).
// A copy that needs a lookup is made again into `copy` first. Raises what
// CopyFile raises.
bool CommitCopy(CopyJob& job, PreparedCopy& copy, bool mayReplace);
