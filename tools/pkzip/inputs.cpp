#include "tools/pkzip/inputs.h"

#include "tools/pkzip/failure.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

namespace pkzip {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool wildMatch(const char* name, const char* pat)
{
    const char* starPat = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pat == '*') {
            starPat = ++pat;
            starName = name;
        } else if (*pat == '?' || (*pat && lowerAscii(*pat) == lowerAscii(*name))) {
            ++pat;
            ++name;
        } else if (starPat) {
            pat = starPat;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pat == '*') ++pat;
    return *pat == '\0';
}

bool matchesPattern(const std::string& name, const std::string& pattern)
{
    if (wildMatch(name.c_str(), pattern.c_str())) return true;
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0
        && name.find('.') == std::string::npos)
        return wildMatch(name.c_str(), pattern.substr(0, pattern.size() - 2).c_str());
    return false;
}

bool nameLess(const std::string& x, const std::string& y)
{
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        char p = lowerAscii(x[i]), q = lowerAscii(y[i]);
        if (p != q) return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    }
    if (x.size() != y.size()) return x.size() < y.size();
    return x < y;
}

std::string directoryOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::vector<Input> collectInputs(const std::string& archive, const std::vector<std::string>& patterns)
{
    struct stat archiveSt {};
    const bool archiveExists = ::stat(archive.c_str(), &archiveSt) == 0;

    std::vector<Input> inputs;
    std::set<std::pair<dev_t, ino_t>> seen;   // a file that two patterns match is packed once
    for (const std::string& pattern : patterns) {
        auto slash = pattern.find_last_of('/');
        const std::string dir = directoryOf(pattern);
        const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
        const std::string prefix = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);

        DIR* d = ::opendir(dir.c_str());
        if (!d) throw Failure{"cannot read directory " + dir + ": " + errnoText(errno)};
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || !matchesPattern(name, mask)) continue;
            Input in;
            in.path = prefix + name;
            in.name = name;
            if (::stat(in.path.c_str(), &in.st) != 0 || !S_ISREG(in.st.st_mode)) continue;
            if (archiveExists && in.st.st_dev == archiveSt.st_dev && in.st.st_ino == archiveSt.st_ino) continue;
            if (seen.insert({in.st.st_dev, in.st.st_ino}).second) inputs.push_back(std::move(in));
        }
        ::closedir(d);
    }
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return nameLess(a.name, b.name); });
    return inputs;
}

} // namespace pkzip
