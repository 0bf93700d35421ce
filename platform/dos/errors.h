// DOS error codes: what every operation of the layer returns.
#pragma once

#include <string>

namespace dos {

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

} // namespace dos
