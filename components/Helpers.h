// Path, file and number helpers shared by the main window, the project reader
// and the backup run. None of them keeps state between calls.
#pragma once

#include "platform/dos/dos.h"
#include "platform/ui/application.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Failures of CopyFile. All of them derive from EStreamError, so a caller that
// only needs to know "the copy failed" catches that; the copy run tells the
// create failure apart because it has its own message for it.
//   EFOpenError   "Cannot open file %s"    the source cannot be opened
//   EFCreateError "Cannot create file %s"  the destination cannot be created,
//                                          is read-only or a directory, or is
//                                          the source itself under another name
//   EFReadError   "Error reading file %s"  the source could not be read to its end
//   EFWriteError  "Cannot write file %s"   the destination could not be written
//                                          (", the disk is full" is added when so)
// The file name is the one the caller passed. After any of them the
// destination is as it was before the call.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// "#,##0": digits grouped by three with the system locale's thousands
// separator (a comma when the locale has none), no decimals, leading minus.
std::string FormatNumber(std::int64_t value);
// The same with a given separator; an empty one means a comma.
std::string FormatNumber(std::int64_t value, std::string_view separator);

// Appends "\" unless the text already ends in one. Texts hold at most 255
// characters, so a full text comes back unchanged.
std::string AddBackslash(std::string_view text);
// Removes one trailing "\" if there is one: "C:\" gives "C:", so callers can
// always join directory + "\" + name.
std::string RemoveBackslash(std::string_view text);

// Size in bytes of the first directory entry matching the name (wildcards
// allowed, every kind of entry accepted, a directory counts 0), or -1 when
// nothing matches. The file is not opened.
std::int64_t FileSizeByName(std::string_view name);
// Sum of FileSizeByName over the names; a name that matches nothing adds
// nothing. The sizes of a long list are looked up together.
std::int64_t TotalSizeByName(const std::vector<std::string>& names);

// Copies the whole of Source to Dest in blocks of 8192 bytes. The copy is a
// new file beside Dest that takes Dest's name only when complete (unnamed
// until then where the host allows), so a failed or killed copy leaves an
// older Dest untouched and no partial file under Dest's name. Dest gets
// ordinary attributes and the time of the copy. Raises one of the exceptions
// above on failure.
void CopyFile(std::string_view Source, std::string_view Dest);
// CopyFile to a Dest that must not exist yet: false, with nothing changed,
// when it does (however lately it was made).
bool CopyFileIfNew(std::string_view Source, std::string_view Dest);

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

// Makes `cursor` the one shown over every window of the application: the
// hourglass while a long operation runs, the default when it is done.
void SetScreenCursor(ui::Cursor cursor);
