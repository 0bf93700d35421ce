// The drive table: drive letters mapped to host directories, the current
// drive and directory, and the full DOS form of a path (from a DOS path
// taken against them, or from a host path).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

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
// The entries of PELBURY_DRIVES that the table left out, as written: not a
// letter, '=' and a directory ("D", "1=/x", "Q="). Empty entries are not among them.
const std::vector<std::string>& ignoredDriveEntries();
std::optional<std::string> driveRoot(char letter);

// Full DOS path: drive and current directory filled in, '/' turned into '\',
// "." and ".." folded (never above the drive's root). The letter case of the
// components is kept; the drive letter is upper case. As in DOS, "C:NAME" and
// "C:" alone are taken against C's current directory ("C:\" unless changed).
std::string expand(std::string_view path);
// DOS path for a host path: the drive with the longest matching root, host case
// kept, '/' turned into '\'. A relative host path is taken against the host's
// working directory; "." and ".." are folded. Empty when no drive holds it.
std::string fromHost(std::string_view hostPath);
// Path arguments that start with a drive letter and a colon are DOS paths;
// anything else is a host path. Returns the DOS form either way.
std::string fromArgument(std::string_view arg);

char currentDrive();                               // 'C'
std::string currentDirectory(char drive = 0);      // "C:\PROJ" (0: current drive)
int changeDirectory(std::string_view path);        // also changes the current drive

} // namespace dos
