// What a run packs: the ordinary files that the patterns match, named by their
// bare file names, in name order. A pattern is a host path whose last part is
// a DOS wildcard.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace pkzip {

// Names the DOS way: only ASCII letters change case.
char lowerAscii(char c);
// '*' any run of characters, '?' any one character, letters without case.
bool wildMatch(const char* name, const char* pattern);
// wildMatch with the DOS rule on top: "NAME.*" also matches "NAME" without
// any extension, so "*.*" is every file.
bool matchesPattern(const std::string& name, const std::string& pattern);
// Name order: bytes compared with A-Z folded to a-z, a name before the longer
// names it begins, ties in byte order.
bool nameLess(const std::string& a, const std::string& b);

struct Input {
    std::string path;   // host path
    std::string name;   // entry name: the bare file name
    struct stat st {};
};

// The directory part of a host path: "." for a bare name.
std::string directoryOf(const std::string& path);

// Every ordinary file that a pattern matches, `archive` itself excepted; a
// file that two patterns match is listed once.
std::vector<Input> collectInputs(const std::string& archive, const std::vector<std::string>& patterns);

} // namespace pkzip
