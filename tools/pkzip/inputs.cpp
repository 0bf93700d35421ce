#include "tools/pkzip/inputs.h"

#include "tools/pkzip/failure.h"

#include "platform/dos/search.h"
#include "platform/dos/text.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>
#include <utility>

namespace pkzip {

namespace {

struct FileIdHash {
    std::size_t operator()(const std::pair<dev_t, ino_t>& id) const { return std::hash<ino_t>()(id.second) ^ id.first; }
};

} // namespace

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
    std::unordered_set<std::pair<dev_t, ino_t>, FileIdHash> seen;   // a file that two patterns match is packed once
    for (const std::string& pattern : patterns) {
        auto slash = pattern.find_last_of('/');
        const std::string dir = directoryOf(pattern);
        const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
        const std::string prefix = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);

        DIR* d = ::opendir(dir.c_str());
        if (!d) throw Failure{"cannot read directory " + dir + ": " + errnoText(errno)};
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || !dos::matchesPattern(name, mask)) continue;
            Input in;
            in.path = prefix + name;
            in.name = name;
            if (::fstatat(::dirfd(d), e->d_name, &in.st, 0) != 0 || !S_ISREG(in.st.st_mode)) continue;
            if (archiveExists && in.st.st_dev == archiveSt.st_dev && in.st.st_ino == archiveSt.st_ino) continue;
            if (seen.insert({in.st.st_dev, in.st.st_ino}).second) inputs.push_back(std::move(in));
        }
        ::closedir(d);
    }
        // The backup list's own order, as the DOS layer folds names.
    std::sort(inputs.begin(), inputs.end(),
              [](const Input& a, const Input& b) { return dos::compareNoCase(a.name, b.name) < 0; });
    return inputs;
}

} // namespace pkzip
