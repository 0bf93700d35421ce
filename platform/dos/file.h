// Buffered file handles. What makes a file that takes its name only once
// complete (createReplacement() and the rest) is in replacement.cpp.
#pragma once

#include "platform/dos/buffers.h"
#include "platform/dos/resolution.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos {

// A file handle with the layer's own large buffers (read-ahead, write-behind of
// at least 128 KiB), so callers moving small blocks run at large-block speed.
// A deferred write's failure is reported no later than close().
class File {
public:
    enum Mode { Read, Write, ReadWrite };
    File() = default;
    ~File();   // closes, ignoring errors
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    int open(std::string_view path, Mode mode);   // DOS error code; never truncates
    // The same for a path located beforehand, from any thread: nothing is
    // looked up, so a name not found as located is FileNotFound (or
    // PathNotFound) for the owner of the lookups to look for again.
    int open(const Located& where, Mode mode);
    int create(std::string_view path);            // truncates or creates, for ReadWrite; DOS error code
    // Creates a new, uniquely named file in the directory of `path` (for
    // write-then-rename). The chosen DOS path is returned through tempPath.
    int createTemp(std::string_view path, std::string& tempPath);
    // Write-then-rename in one handle: a new file in the directory of `path`
    // that takes the name `path` only through commit(), once complete, so an
    // older file of that name stays as it is until then. Where the host can,
    // the new file has no name at all until commit(), else a temporary one.
    // Closing the handle before commit() (also by destroying it) removes the
    // new file, so a failed write leaves nothing behind. A directory or a
    // file the user may not write is refused (AccessDenied), as create() does.
    int createReplacement(std::string_view path);
    // Creates `path`, which must not exist yet (FileExists when it does), to
    // be written and kept by commit(). Closing the handle before commit()
    // (also by destroying it) removes the file again, so a failed write
    // leaves nothing behind. As with createReplacement(), the file takes its
    // name only through commit(), which fails with FileExists if another file
    // took it meanwhile.
    int createExclusive(std::string_view path);
    // A new file with no name yet beside `target` (located beforehand; from
    // any thread), to take the target's name through commit(Placement):
    // nothing about a file of that name is looked at until then.
    int createBeside(const Located& target);
    // Hands every buffered byte to the host without waiting for the disk
    // (flush() also waits); DOS error code of any deferred write failure.
    int finishWrites();
    // Gives a replacement its name, replacing an older file only now, and
    // closes the handle. DOS error code; on failure nothing is left behind.
    int commit();
    // The same, choosing now: Replace an older file of that name (refused
    // as createReplacement() refuses, and for the file `notToReplace`), or
    // take the name NewOnly where no file has it (FileExists otherwise).
    // From any thread for a file made by createBeside().
    enum class Placement { Replace, NewOnly };
    int commit(Placement placement, std::pair<std::uint64_t, std::uint64_t> notToReplace = {0, 0});
    // Moves the rest of `source` from its position to this file's position
    // inside the host's kernel, when the host can and no faults are injected
    // (which count single read and write calls), never past the size the
    // source had when it was opened. Returns the bytes moved,
    // 0 when nothing was (a small rest is left to the buffers), or -1 with
    // lastError() set when bytes already read could not be written. It may
    // stop early, also on a failure, leaving the rest to read() and write(),
    // which then report it.
    std::int64_t copyFrom(File& source);
    // Reads from `offset` what the host has of the file (bytes written
    // through this handle only once handed over: finishWrites()), leaving
    // the position and the buffers as they are. Bytes read (fewer only at
    // the end of the file) or -1 with lastError() set.
    std::int64_t readAt(void* buf, std::int64_t count, std::int64_t offset);
    // Moves the position to `offset` bytes from the start; DOS error code.
    int seek(std::int64_t offset);
    // Bytes read (fewer than count only at end of file) or -1 with lastError() set.
    std::int64_t read(void* buf, std::int64_t count);
    // Bytes accepted or -1 with lastError() set. After a failed write every
    // further write fails with the same error.
    std::int64_t write(const void* buf, std::int64_t count);
    int flush();                // pushes buffered bytes to the host and fsyncs; DOS error code
    int close();                // DOS error code of any deferred failure
    bool isOpen() const { return fd_ >= 0; }
    int lastError() const { return error_; }
    std::int64_t size() const;   // including bytes still held in the buffer
    // The size the file had when it was opened (0 for one created).
    std::int64_t sizeWhenOpened() const { return openedSize_; }
    // Its size or modification time is not what they were when it was opened.
    bool changedSinceOpened() const;
    // Device and inode of the open file, to tell two names of one file apart.
    std::pair<std::uint64_t, std::uint64_t> identity() const;
    // Gives this file the modification time of `source`, once its bytes are
    // written (finishWrites()); DOS error code.
    int takeTimesOf(const File& source);
    // The same with a modification time given in seconds since the epoch.
    int takeModificationTime(std::int64_t seconds);
    // Gives this file the permission bits `mode` (07777 of them), or those
    // `source` has, through the handles: no name is looked up. DOS error
    // code, not kept as lastError(): a file system that keeps no permissions
    // does the data no harm.
    int setPermissions(unsigned mode);
    int takePermissionsOf(const File& source);

private:
    int fail(int error);
    int flushWrites();
    int dropReadAhead();
    std::int64_t readHost(char* to, std::size_t count);
    int writeHost(const char* from, std::size_t count);
    void reset();
    int fd_ = -1;
    int error_ = 0;
    int writeError_ = 0;      // sticky: a failed write poisons the handle until close
    int pendingFault_ = 0;    // injected fault waiting for the buffered bytes to reach the host
    Mode mode_ = Read;
    bool writing_ = false;    // buf_ holds bytes to write rather than bytes read ahead
    detail::Buffer buf_;
    std::size_t pos_ = 0;     // read: next byte in buf_; write: bytes held
    std::size_t len_ = 0;     // read: valid bytes in buf_
    bool shortFill_ = false;  // read: the host had no more than len_ bytes for buf_, the end of the file
    bool endKnown_ = false;   // copyFrom() moved the whole file: the next read() ends without asking
    // Replacement: the host path it is to take, and its temporary name
    // (empty while it has none); the identity of the file it replaces.
    std::string placeHost_;
    std::string tempHost_;
    bool replacing_ = false;   // placeHost_ named a file when it was made
    bool checked_ = false;     // and that file was found fit to replace then
    std::pair<std::uint64_t, std::uint64_t> notToReplace_{0, 0};
    bool exclusive_ = false;   // to be linked to placeHost_ by commit(), never replacing
    std::int64_t openedSize_ = 0;
    timespec openedTime_{};
    std::pair<std::uint64_t, std::uint64_t> openedId_{0, 0};   // device and inode when opened
    int openAt(const Located& where, int flags, Mode mode);
    int place();
    int closeNamed();
    void discard();
};

} // namespace dos
