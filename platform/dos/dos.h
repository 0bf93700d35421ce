// The DOS file services the program was written against, on a POSIX host.
//
// The program works in DOS paths ("C:\PROJ\UNIT1.PAS"). A drive table maps
// drive letters to host directories; names are matched without regard to the
// case of ASCII letters. Texts are byte strings; only a-z/A-Z change case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// ---- DOS error codes --------------------------------------------------------
enum Error : int {
    Ok = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    NotEnoughMemory = 8,
    InvalidDrive = 15,
    NotSameDevice = 17,   // a rename across file systems
    NoMoreFiles = 18,
    WriteFault = 29,
    ReadFault = 30,
    DiskFull = 39,    // reported for ENOSPC / EDQUOT / EFBIG
    FileExists = 80,
};
// Maps an errno value to the nearest DOS error code.
int errorFromErrno(int err);
// A short English description of a DOS error code ("Disk full").
std::string errorMessage(int code);

// ---- drive table --------------------------------------------------------------
struct Drive {
    char letter;        // 'A'..'Z'
    std::string root;   // host directory, absolute, no trailing '/' (except "/")
};
// Re-reads PELBURY_DRIVES ("C=/home/me;D=/mnt/usb"). Without a table (unset
// or empty) C = $HOME. Z = / is added whenever the table does not name Z
// itself. Also resets the current drive and directories from the host's
// working directory (when no drive holds it: the current drive's root, C
// if mapped, else the first drive) and forgets cached directory listings.
void reloadDrives();
const std::vector<Drive>& drives();
std::optional<std::string> driveRoot(char letter);

// ---- text helpers ---------------------------------------------------------------
std::string upper(std::string_view s);           // ASCII letters only
std::string lower(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);
// Bytes compared with A-Z folded to a-z; ties broken in byte order.
int compareNoCase(std::string_view a, std::string_view b);
// The first key of that order alone: 0 for texts equal without regard to case.
int compareFolded(std::string_view a, std::string_view b);
// The text after the last '\', '/' or ':'.
std::string fileNamePart(std::string_view path);
// Everything up to and including the last '\', '/' or ':'.
std::string directoryPart(std::string_view path);
// The file-name part from its last dot on (".PAS"), or empty.
std::string extensionPart(std::string_view path);
// True for "X:..." (a letter and a colon).
bool hasDrive(std::string_view path);
// False for a text that no DOS path can be: one holding '"', '*', '?', '<',
// '>' or '|', or a control character.
bool isValidPath(std::string_view path);

// ---- paths ------------------------------------------------------------------------
// Full DOS path: drive and current directory filled in, '/' turned into '\',
// "." and ".." folded (never above the drive's root). The letter case of the
// components is kept; the drive letter is upper case. As in DOS, "C:NAME" and
// "C:" alone are taken against C's current directory ("C:\" unless changed).
std::string expand(std::string_view path);
// Host path for a DOS path (expanded first), each existing component found
// without regard to case (exact name first, then the first match in name order);
// components that do not exist keep their spelling. Empty when the drive is not
// mapped or the path holds a NUL (which no host name can); every operation on
// such a path fails as on an unmapped drive.
std::string toHost(std::string_view dosPath);
// DOS path for a host path: the drive with the longest matching root, host case
// kept, '/' turned into '\'. A relative host path is taken against the host's
// working directory; "." and ".." are folded. Empty when no drive holds it.
std::string fromHost(std::string_view hostPath);
// A DOS path looked up once, so that a file can be opened by it on another
// thread: the layer's lookups (every function here that takes a DOS path)
// belong to one thread, file handles to any.
struct Located {
    bool mapped = false;         // the drive is in the table
    std::string host;
    bool exists = false;         // every component was found
    bool parentExists = false;   // every component but the last was found
};
// With `spelledLast`, a last component that no cached listing answers for
// keeps its spelling and counts as found, for a caller that opens it anyway
// (File::open) and looks it up only when that finds nothing.
Located locate(std::string_view path, bool spelledLast = false);

// Path arguments that start with a drive letter and a colon are DOS paths;
// anything else is a host path. Returns the DOS form either way.
std::string fromArgument(std::string_view arg);

// ---- current drive and directory ----------------------------------------------------
char currentDrive();                               // 'C'
std::string currentDirectory(char drive = 0);      // "C:\PROJ" (0: current drive)
int changeDirectory(std::string_view path);        // also changes the current drive

// ---- attributes and directory search ------------------------------------------------
enum Attr : std::uint8_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};
struct SearchRec {
    std::string name;        // host name as stored (empty for a drive's root)
    std::int64_t size = 0;   // bytes; 0 for directories
    std::uint8_t attr = 0;
    std::int64_t mtime = 0;  // seconds since the epoch
};
// DOS wildcard match of a name (no directory part): '*' and '?', "*.*" matches
// every name with or without a dot, no regard to case.
bool matchesPattern(std::string_view name, std::string_view pattern);
// Find-first/find-next as one call: every entry of the pattern's directory whose
// name matches the pattern's file-name part, in name order (compareNoCase).
// Ordinary files (and read-only / archive) always match; hidden and directory
// entries only when the mask names them. "." and ".." are never returned.
std::vector<SearchRec> findAll(std::string_view pattern, std::uint8_t attrMask);
// The first match, if any.
std::optional<SearchRec> findFirst(std::string_view pattern, std::uint8_t attrMask);
// Attributes of one path, or nullopt when it does not exist. An ordinary
// file has no attribute bits unless it is hidden or read-only.
std::optional<SearchRec> stat(std::string_view path);
// An ordinary file: not a directory, device, FIFO or socket, not hidden (what
// a search with mask 0 finds).
bool fileExists(std::string_view path);
bool directoryExists(std::string_view path);   // hidden ones too
// The size stat() would give `path` (0 for a directory), or -1 when it does
// not exist; without working out its attributes.
std::int64_t fileSize(std::string_view path);
// fileSize() of each path, in order. The stats of a long list run on several
// threads at once, which on most disks finishes far sooner than one by one.
std::vector<std::int64_t> fileSizes(const std::vector<std::string>& paths);

// Lookups made while one lives take the directories as they were when it
// began, with one check for reported changes instead of one per call. For a
// run of reads made without pause; recheck() after anything that may have
// waited (on the user, say). The only change to make through this layer
// inside is a new file by File::createExclusive(), which lookups then find.
class ReadBatch {
public:
    ReadBatch();
    ~ReadBatch();
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;
    void recheck();
};

// ---- directories and disks ----------------------------------------------------------
int makeDirectory(std::string_view path);   // one level; DOS error code
// The directory and any missing parents; Ok when it exists already.
int makeDirectories(std::string_view path);
int removeFile(std::string_view path);
// Replaces an existing `to`, as the host's rename does.
int renameFile(std::string_view from, std::string_view to);
// Free bytes on drive n (0 current, 1 = A, 2 = B, 3 = C, ...); -1 when the drive
// is not mapped or cannot be measured. Measured at the drive's current
// directory, so a file system mounted below the drive's root counts there.
std::int64_t diskFree(int drive);

// ---- files ------------------------------------------------------------------------------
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
    // Device and inode of the file commit() would replace, {0, 0} when none.
    std::pair<std::uint64_t, std::uint64_t> replacedIdentity() const { return replaced_; }
    // Hands every buffered byte to the host without waiting for the disk
    // (flush() also waits); DOS error code of any deferred write failure.
    int finishWrites();
    // Gives a replacement its name, replacing an older file only now, and
    // closes the handle. DOS error code; on failure nothing is left behind.
    int commit();
    // The same, choosing now: Replace an older file of that name (refused
    // as createReplacement() refuses, and for the file `notToReplace`), or
    // take the name NewOnly where no file has it (FileExists otherwise).
    enum class Placement { Replace, NewOnly };
    int commit(Placement placement, std::pair<std::uint64_t, std::uint64_t> notToReplace = {0, 0});
    // Moves the rest of `source` from its position to this file's position
    // inside the host's kernel, when the host can and no faults are injected
    // (which count single read and write calls). Returns the bytes moved,
    // 0 when nothing was (a small rest is left to the buffers), or -1 with
    // lastError() set when bytes already read could not be written. It may
    // stop early, also on a failure, leaving the rest to read() and write(),
    // which then report it.
    std::int64_t copyFrom(File& source);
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
    // Device and inode of the open file, to tell two names of one file apart.
    std::pair<std::uint64_t, std::uint64_t> identity() const;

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
    std::vector<char> buf_;
    std::size_t pos_ = 0;     // read: next byte in buf_; write: bytes held
    std::size_t len_ = 0;     // read: valid bytes in buf_
    bool shortFill_ = false;  // read: the host had no more than len_ bytes for buf_, the end of the file
    bool untouched_ = false;  // opened and not read from or moved in yet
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
    std::pair<std::uint64_t, std::uint64_t> replaced_{0, 0};
    int openAt(const Located& where, int flags, Mode mode);
    int place();
    int closeNamed();
    void discard();
};

// ---- work on several threads ---------------------------------------------------------
// How many processors this process may run on (its affinity, not the
// machine's count): what a pool of workers is sized by.
unsigned usableProcessors();

// ---- temporary names and private directories -----------------------------------------
// What the layer makes for a moment (files that have no final name yet, the
// directory of one run) is named "~PB<pid>-<tag>", the owner's process id in
// the name, so that a later process can tell which ones a dead owner left.
// The owner's process id for a name of that form, 0 for any other name.
long temporaryOwner(std::string_view name);
// True when no process of that id runs any more.
bool ownerEnded(long pid);
// A second name for the file at `path`: a fresh temporary one beside it (a
// hard link, no byte copied), so that the file can be put back after `path`
// has been replaced. DOS error code; `aside` receives its DOS path.
int linkAside(std::string_view path, std::string& aside);
// Device and inode of the file at `path`, {0, 0} when there is none.
std::pair<std::uint64_t, std::uint64_t> fileIdentity(std::string_view path);
// Removes from the directory the temporary files and private directories
// whose owner has ended; a private directory only while no one holds its
// lock. Nothing else is touched, and nothing through a link.
void removeAbandoned(std::string_view dir);

// A directory of this process's own inside `parent`, freshly made under a
// temporary name and locked while the object lives, so that removeAbandoned()
// in another process leaves it alone. Removed with everything in it when the
// object goes.
class PrivateDirectory {
public:
    PrivateDirectory() = default;
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
    // DOS error code; `parent` must exist.
    int create(std::string_view parent);
    // Its DOS path, without a trailing backslash; empty before create().
    const std::string& path() const { return path_; }
    // Removes it now; DOS error code.
    int remove();

private:
    std::string path_, host_;
    int lock_ = -1;
};

// Atomic replacement: write to a temporary in the same directory, then rename
// over `path`. Returns a DOS error code; on failure nothing is left behind and
// the old file is untouched.
int writeFileAtomic(std::string_view path, std::string_view contents);

// ---- fault injection for tests ----------------------------------------------------------
// Makes the n-th (1-based) read or write call through File from now on fail
// with `error` (DiskFull, ReadFault, ...). 0 turns it off. Counts every File.
// A failed read returns -1 at once. A write whose bytes go into the buffer is
// accepted and fails when the buffer reaches the host (a later write, flush
// or close), as a real deferred write does.
void injectWriteFault(int nth, int error);
void injectReadFault(int nth, int error);
void clearFaults();

} // namespace dos
