#include "platform/dos/text.h"

#include "platform/dos/internal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace dos {

using detail::foldChar;
using detail::isLetter;
using detail::upperChar;

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = upperChar(c);
    return out;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = foldChar(c);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldChar(a[i]) != foldChar(b[i])) return false;
    return true;
}

std::size_t NoCaseHash::operator()(std::string_view s) const
{
    // FNV-1a of the folded bytes.
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : s) h = (h ^ std::uint8_t(foldChar(c))) * 1099511628211ull;
    return std::size_t(h);
}

int compareFolded(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    // Names compared in a sorted list mostly share a long directory part:
    // equal bytes are skipped eight at a time.
    std::size_t i = 0;
    // A differing block leaves i at its start and the byte loop below decides, since the
    // difference may be one of case only.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
    }
    for (; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const auto x = static_cast<unsigned char>(foldChar(a[i]));
        const auto y = static_cast<unsigned char>(foldChar(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareNoCase(std::string_view a, std::string_view b)
{
    // For "a.txt" and "A.txt" the folded result is 0, so byte order decides: 'a' (0x61) comes
    // after 'A' (0x41), giving 1.
    if (const int folded = compareFolded(a, b); folded != 0) return folded;
    const int c = a.compare(b);   // char_traits<char> compares as unsigned char
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string_view trimmed(std::string_view s)
{
    // Without the cast a signed char from 0x80 up would be negative and count as blank.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string fileNamePart(std::string_view path)
{
    const std::size_t i = path.find_last_of("\\/:");
    return std::string(i == std::string_view::npos ? path : path.substr(i + 1));
}

std::string directoryPart(std::string_view path)
{
    const std::size_t i = path.find_last_of("\\/:");
    return i == std::string_view::npos ? std::string() : std::string(path.substr(0, i + 1));
}

std::string extensionPart(std::string_view path)
{
    const std::size_t start = path.find_last_of("\\/:");
    const std::string_view name = start == std::string_view::npos ? path : path.substr(start + 1);
    // Only the name is searched, so "C:\A.B\README" has no extension; "X.TAR.GZ" yields ".GZ".
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

bool hasDrive(std::string_view path)
{
    return path.size() >= 2 && isLetter(path[0]) && path[1] == ':';
}

bool isValidPath(std::string_view path)
{
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*?<>|").find(c) != std::string_view::npos)
            return false;
    return true;
}

} // namespace dos
