// Directory search by DOS pattern, and the attributes and sizes of paths.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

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
// Whether the file-name part of a path is one name, which a search finds as
// that entry or not at all: not empty, "." or "..", and no pattern.
bool namesOneEntry(std::string_view path);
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
// The size of the first entry each path names, in order: for a path that
// namesOneEntry() its fileSize(), for a pattern the size findFirst(expanded
// path, faAnyFile) gives; -1 where nothing matches. The stats of a long list
// run on several threads at once, which on most disks finishes far sooner
// than one by one.
std::vector<std::int64_t> firstMatchSizes(std::span<const std::string_view> paths);
// A path as a list of files shows it: where it is on the host, as toHost()
// spells it (empty where no drive maps it), its fileSize() and whether it is
// an ordinary file (links followed).
struct HostFile {
    std::string host;
    std::int64_t size = -1;
    bool regular = false;
};
// HostFile of each path, in order, its stats on several threads as
// firstMatchSizes() takes them.
std::vector<HostFile> hostFiles(std::span<const std::string> paths);
// fileExists() of each path, in order (1 or 0), its stats on several
// threads as firstMatchSizes() takes them.
std::vector<char> filesExist(std::span<const std::string> paths);

} // namespace dos
