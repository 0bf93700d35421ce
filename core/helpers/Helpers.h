// Path, file and number helpers shared by the project reader, the backup run
// and both front ends. None of them keeps state between calls.
#pragma once

#include "platform/dos/dos.h"

#include <cstdint>
#include <span>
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
std::int64_t TotalSizeByName(std::span<const std::string_view> names);
std::int64_t TotalSizeByName(const std::vector<std::string>& names);
// The same, the names' dos::fileSize() taken already (in order).
std::int64_t TotalSizeByName(const std::vector<std::string>& names, std::span<const std::int64_t> sizes);
