// Directories and disks: making directories, removing and renaming files,
// free space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

int makeDirectory(std::string_view path);   // one level; DOS error code
// The directory and any missing parents; Ok when it exists already.
int makeDirectories(std::string_view path);
// Below host directory `base`, the directories of `below` (components
// joined by '/') each as spelled, even beside one whose name differs only in
// case, where the host tells the two apart; Ok when they exist already.
int makeSpelledDirectories(const std::string& base, std::string_view below);
// The directory is on a file system that takes names differing only in
// letter case for one (FAT, most shares); false when that cannot be told.
bool foldsCase(std::string_view path);
int removeFile(std::string_view path);
// Replaces an existing `to`, as the host's rename does.
int renameFile(std::string_view from, std::string_view to);
// Free bytes on drive n (0 current, 1 = A, 2 = B, 3 = C, ...); -1 when the drive
// is not mapped or cannot be measured. Measured at the drive's current
// directory, so a file system mounted below the drive's root counts there.
std::int64_t diskFree(int drive);

} // namespace dos
