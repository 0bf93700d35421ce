// What a run packs: the ordinary files that the patterns match, named by their
// bare file names, in name order. A pattern is a host path whose last part is
// a DOS wildcard, matched and ordered as the DOS layer matches and orders
// names (dos::matchesPattern, dos::compareNoCase).
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace pkzip {

struct Input {
    std::string path;   // host path
    std::string name;   // entry name: the file name, below its folders when packed recursively
    struct stat st {};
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
std::vector<Input> collectInputs(const std::string& archive, const std::vector<std::string>& patterns,
                                 bool recursive = false, bool spread = false);
// The caller staged the files spread over the pattern's directory's folders.
bool spreadFolders();

} // namespace pkzip
