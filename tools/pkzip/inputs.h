// What a run packs: the ordinary files that the patterns match, named by their
// bare file names, in name order. A pattern is a host path whose last part is
// a DOS wildcard, matched and ordered as the DOS layer matches and orders
// names (dos::matchesPattern, dos::compareNoCase).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pkzip {

// One file to pack: what its headers need and where it lies, without its
// path (a long run holds many).
struct Input {
    std::string name;          // entry name: the file name, below its folders when packed recursively
    std::uint64_t size = 0;
    std::int64_t mtime = 0;    // modification time, seconds
    std::uint32_t mode = 0;    // the host's st_mode
    std::uint32_t folder = 0;  // the directory it is in, among the collection's folders
};

// The files of a run, in entry order, and the directories they are in.
struct Inputs {
    std::vector<std::string> folders;   // host paths ending in '/', or empty for "."
    std::vector<Input> files;

    std::size_t size() const { return files.size(); }
    bool empty() const { return files.empty(); }
    const Input& operator[](std::size_t i) const { return files[i]; }
    auto begin() const { return files.begin(); }
    auto end() const { return files.end(); }
    // File i's host path.
    std::string path(std::size_t i) const;
};

// The directory part of a host path: "." for a bare name.
std::string directoryOf(const std::string& path);

// Every ordinary file that a pattern matches, `archive` itself excepted; a
// file that two patterns match is listed once. With `recursive` the folders
// below each pattern's directory too (never through a link), each entry
// named by its path below that directory ("sub/A.PAS").
// With `spread` (and not `recursive`) the files of each pattern's
// directory's folders, one level down, are taken as files of the directory
// itself: named by their file names, matched by the pattern, and a name two
// of them share refused (Failure).
Inputs collectInputs(const std::string& archive, const std::vector<std::string>& patterns,
                                 bool recursive = false, bool spread = false);
// The caller staged the files spread over the pattern's directory's folders.
bool spreadFolders();

} // namespace pkzip
