#include "tools/pkzip/inputs.h"

#include "tools/pkzip/failure.h"

#include "platform/dos/search.h"
#include "platform/dos/text.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

namespace pkzip {

std::string directoryOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

namespace {

struct Collecting {
    std::string mask;
    bool recursive;
    bool archiveExists;
    struct stat archive;
    std::set<std::pair<dev_t, ino_t>> seen;   // a file that two patterns match is packed once
    std::vector<Input> inputs;

    // The files of `dir` (a host path ending in '/', or empty for "."),
    // their entries named below `name`.
    void add(const std::string& dir, const std::string& name)
    {
        const std::string path = dir.empty() ? "." : dir;
        DIR* d = ::opendir(path.c_str());
        if (!d) throw Failure{"cannot read directory " + path + ": " + errnoText(errno)};
        std::vector<std::string> folders;
        while (dirent* e = ::readdir(d)) {
            const std::string entry = e->d_name;
            if (entry == "." || entry == "..") continue;
            Input in;
            in.path = dir + entry;
            in.name = name + entry;
            if (::lstat(in.path.c_str(), &in.st) == 0 && S_ISDIR(in.st.st_mode)) {
                if (recursive) folders.push_back(entry);
                continue;
            }
            if (!dos::matchesPattern(entry, mask)) continue;
            if (::stat(in.path.c_str(), &in.st) != 0 || !S_ISREG(in.st.st_mode)) continue;
            if (archiveExists && in.st.st_dev == archive.st_dev && in.st.st_ino == archive.st_ino) continue;
            if (seen.insert({in.st.st_dev, in.st.st_ino}).second) inputs.push_back(std::move(in));
        }
        ::closedir(d);
        for (const std::string& folder : folders) add(dir + folder + "/", name + folder + "/");
    }
};

} // namespace

std::vector<Input> collectInputs(const std::string& archive, const std::vector<std::string>& patterns, bool recursive)
{
    Collecting c;
    c.recursive = recursive;
    c.archiveExists = ::stat(archive.c_str(), &c.archive) == 0;
    for (const std::string& pattern : patterns) {
        const auto slash = pattern.find_last_of('/');
        c.mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
        c.add(slash == std::string::npos ? "" : pattern.substr(0, slash + 1), "");
    }
    // The backup list's own order, as the DOS layer folds names.
    std::sort(c.inputs.begin(), c.inputs.end(),
              [](const Input& a, const Input& b) { return dos::compareNoCase(a.name, b.name) < 0; });
    return std::move(c.inputs);
}

} // namespace pkzip
