// The DOS layer's wildcard matching (which the archiver shares) against a
// plain dynamic-programming matcher: '*' any run of characters, '?' one character
// (a whole UTF-8 sequence where a valid one starts), ASCII letters without regard to
// case, and "NAME.*" or "NAME." also matching NAME without an extension.
#include "fixture.h"
#include "platform/dos/dos.h"

#include <bit>
#include <vector>

namespace {

char folded(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The bytes '?' takes at `i`, counted by the lead byte's high one bits: a
// lead byte of two to four ones and that many bytes in all, each after it of
// one; anything else is one byte.
std::size_t character(const std::string& s, std::size_t i)
{
    const int ones = std::countl_one(static_cast<unsigned char>(s[i]));
    if (ones < 2 || ones > 4 || i + std::size_t(ones) > s.size()) return 1;
    for (int k = 1; k < ones; ++k)
        if (std::countl_one(static_cast<unsigned char>(s[i + std::size_t(k)])) != 1) return 1;
    return std::size_t(ones);
}

bool reference(const std::string& name, const std::string& pat)
{
    // at[i][j]: pat[0..j) matches name[0..i).
    std::vector<std::vector<char>> at(name.size() + 1, std::vector<char>(pat.size() + 1, 0));
    at[0][0] = 1;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        for (std::size_t j = 0; j < pat.size(); ++j) {
            if (!at[i][j]) continue;
            const char p = pat[j];
            if (p == '*') {
                // Any run of whole characters.
                for (std::size_t k = i;; k += character(name, k)) {
                    at[k][j + 1] = 1;
                    if (k >= name.size()) break;
                }
            } else if (i < name.size() && p == '?') {
                at[i + character(name, i)][j + 1] = 1;
            } else if (i < name.size() && folded(p) == folded(name[i])) {
                at[i + 1][j + 1] = 1;
            }
        }
    }
    return at[name.size()][pat.size()];
}

std::string withoutNul(std::string s)
{
    std::erase(s, '\0');
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Bytes in(data, size);
    const std::string name = withoutNul(in.piece().substr(0, 64));
    const std::string pattern = withoutNul(in.rest().substr(0, 64));

    const bool noExtension = name.find('.') == std::string::npos;
    const bool dosRule = noExtension
                         && ((pattern.ends_with(".*") && reference(name, pattern.substr(0, pattern.size() - 2)))
                             || (pattern.ends_with('.') && reference(name, pattern.substr(0, pattern.size() - 1))));
    fuzz::check(dos::matchesPattern(name, pattern) == (reference(name, pattern) || dosRule),
                "matchesPattern(" + name + ", " + pattern + ")");
    return 0;
}
