// Path text: case folding and comparison of byte strings, and the parts of a
// path. Only ASCII a-z/A-Z change case; nothing here looks at a drive.
#pragma once

#include <string>
#include <string_view>

namespace dos {

std::string upper(std::string_view s);           // ASCII letters only
std::string lower(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);
// Hash and equality for texts taken as equal without regard to case: a
// table of them finds a name in any case without a copy of it in capitals.
struct NoCaseHash {
    std::size_t operator()(std::string_view s) const;
};
struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const { return equalsNoCase(a, b); }
};
// Bytes compared with A-Z folded to a-z; ties broken in byte order.
int compareNoCase(std::string_view a, std::string_view b);
// The first key of that order alone: 0 for texts equal without regard to case.
int compareFolded(std::string_view a, std::string_view b);
// The text without the blanks and control characters at either end.
std::string_view trimmed(std::string_view s);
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

} // namespace dos
