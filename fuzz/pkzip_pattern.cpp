// The archiver's DOS wildcard matching against a plain dynamic-programming
// matcher: '*' any run of characters, '?' any one, ASCII letters without
// regard to case, and "NAME.*" also matching NAME without an extension.
#include "fixture.h"
#include "tools/pkzip/inputs.h"

#include <vector>

namespace {

using pkzip::lowerAscii;
using pkzip::matchesPattern;
using pkzip::wildMatch;

bool reference(const std::string& name, const std::string& pat)
{
    // at[j] after row i: pat[0..j) matches name[0..i).
    std::vector<char> at(pat.size() + 1, 0), next(pat.size() + 1);
    at[0] = 1;
    for (std::size_t j = 1; j <= pat.size() && pat[j - 1] == '*'; ++j) at[j] = 1;
    for (std::size_t i = 1; i <= name.size(); ++i) {
        next.assign(pat.size() + 1, 0);
        for (std::size_t j = 1; j <= pat.size(); ++j) {
            const char p = pat[j - 1];
            if (p == '*') next[j] = next[j - 1] || at[j] || at[j - 1];
            else if (p == '?' || lowerAscii(p) == lowerAscii(name[i - 1])) next[j] = at[j - 1];
        }
        at.swap(next);
    }
    return at[pat.size()];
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
    const std::string name = withoutNul(in.piece());
    const std::string pattern = withoutNul(in.rest().substr(0, 255));

    const bool plain = reference(name, pattern);
    fuzz::check(wildMatch(name.c_str(), pattern.c_str()) == plain, "wildMatch(" + name + ", " + pattern + ")");
    const bool dosRule = pattern.ends_with(".*") && name.find('.') == std::string::npos
                         && reference(name, pattern.substr(0, pattern.size() - 2));
    fuzz::check(matchesPattern(name, pattern) == (plain || dosRule), "matchesPattern(" + name + ", " + pattern + ")");
    return 0;
}
