/*
 * Translates host errors into DOS codes and DOS codes into text, with no state of its own. The
 * errno mapping is coarse, so callers that know more about the failed operation refine it
 * themselves, as File does for opening and reading.
 */
#include "platform/dos/errors.h"

#include <cerrno>

namespace dos {

int errorFromErrno(int err)
{
    switch (err) {
    case 0: return Ok;
    // A missing directory also gives ENOENT; detail::openError() looks at the parent to tell
    // PathNotFound apart.
    case ENOENT: return FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return PathNotFound;
    case EMFILE:
    case ENFILE: return TooManyOpenFiles;
    case EBADF: return InvalidHandle;
    case ENOMEM: return NotEnoughMemory;
    case EXDEV: return NotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DiskFull;
    case EEXIST: return FileExists;
    // Assumes a write: file.cpp turns EIO into ReadFault itself when reading.
    case EIO: return WriteFault;
    default: return AccessDenied;   // EACCES, EPERM, EROFS, EISDIR, EBUSY, ETXTBSY, ...
    }
}

std::string errorMessage(int code)
{
    switch (code) {
    case Ok: return "No error";
    case FileNotFound: return "File not found";
    case PathNotFound: return "Path not found";
    case TooManyOpenFiles: return "Too many open files";
    case AccessDenied: return "Access denied";
    case InvalidHandle: return "Invalid file handle";
    case NotEnoughMemory: return "Not enough memory";
    case InvalidDrive: return "Invalid drive";
    case NotSameDevice: return "Not the same drive";
    case NoMoreFiles: return "No more files";
    case WriteFault: return "Write fault";
    case ReadFault: return "Read fault";
    case DiskFull: return "Disk full";
    case FileExists: return "File exists";
    // Codes without a text keep their number, so 21 gives "DOS error 21".
    default: return "DOS error " + std::to_string(code);
    }
}

} // namespace dos
