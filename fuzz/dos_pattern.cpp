// The DOS layer's wildcard matching (which the archiver shares) against a
// plain dynamic-programming matcher over characters (a whole UTF-8 sequence where a
// valid one starts, else one byte): '*' any run of them, '?' one, any other one the
// same character, ASCII letters without regard to case; and "NAME.*" or "NAME." also
// matching NAME without an extension.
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

// The string as its characters.
std::vector<std::string> characters(const std::string& s)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = character(s, i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

bool same(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && (a.size() != 1 || folded(a[0]) == folded(b[0])) && (a.size() == 1 || a == b);
}

bool reference(const std::string& nameText, const std::string& patText)
{
    const std::vector<std::string> name = characters(nameText), pat = characters(patText);
    // at[i][j]: the pattern's first j characters match the name's first i.
    std::vector<std::vector<char>> at(name.size() + 1, std::vector<char>(pat.size() + 1, 0));
    at[0][0] = 1;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        for (std::size_t j = 0; j < pat.size(); ++j) {
            if (!at[i][j]) continue;
            if (pat[j] == "*") {
                for (std::size_t k = i; k <= name.size(); ++k) at[k][j + 1] = 1;
            } else if (i < name.size() && (pat[j] == "?" || same(pat[j], name[i]))) {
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
