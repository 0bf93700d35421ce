#include "tools/pkzip/inputs.h"

#include "tools/pkzip/failure.h"
#include "tools/pkzip/options.h"

#include "platform/dos/search.h"
#include "platform/dos/text.h"
#include "platform/workers/workers.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>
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

struct FileIdHash {
    std::size_t operator()(const std::pair<dev_t, ino_t>& id) const { return std::hash<ino_t>()(id.second) ^ id.first; }
};

// A folder of its own, not a link to one: a link could lead back up the tree.
bool isFolder(DIR* d, const dirent* e)
{
    if (e->d_type != DT_UNKNOWN) return e->d_type == DT_DIR;
    struct stat st {};
    return ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

struct Collecting {
    std::string mask;
    bool recursive;
    bool archiveExists;
    struct stat archive;
    std::unordered_set<std::pair<dev_t, ino_t>, FileIdHash> seen;   // a file that two patterns match is packed once
    std::vector<Input> inputs;

    // The files of `dir` (a host path ending in '/', or empty for ".") that
    // the mask matches, their entries named below `name`, not yet checked
    // against those seen; its folders go to `folders` when given.
    std::vector<Input> read(const std::string& dir, const std::string& name, std::vector<std::string>* folders) const
    {
        const std::string path = dir.empty() ? "." : dir;
        DIR* d = ::opendir(path.c_str());
        if (!d) throw Failure{"cannot read directory " + path + ": " + errnoText(errno)};
        std::vector<Input> found;
        while (dirent* e = ::readdir(d)) {
            const std::string entry = e->d_name;
            if (entry == "." || entry == "..") continue;
            if (isFolder(d, e)) {
                if (folders) folders->push_back(entry);
                continue;
            }
            if (!dos::matchesPattern(entry, mask)) continue;
            Input in;
            if (::fstatat(::dirfd(d), e->d_name, &in.st, 0) != 0 || !S_ISREG(in.st.st_mode)) continue;
            if (archiveExists && in.st.st_dev == archive.st_dev && in.st.st_ino == archive.st_ino) continue;
            in.path = dir + entry;
            in.name = name + entry;
            found.push_back(std::move(in));
        }
        ::closedir(d);
        return found;
    }

    void keep(std::vector<Input> found)
    {
        for (Input& in : found)
            if (seen.insert({in.st.st_dev, in.st.st_ino}).second) inputs.push_back(std::move(in));
    }

    // The files of `dir` and, recursively or spread, of its folders.
    void add(const std::string& dir, const std::string& name, bool spreadHere = false)
    {
        std::vector<std::string> folders;
        keep(read(dir, name, recursive || spreadHere ? &folders : nullptr));
        if (!spreadHere) {
            for (const std::string& folder : folders) add(dir + folder + "/", name + folder + "/");
            return;
        }
        // Each spread folder on a worker of its own: asking for every file's
        // size and time is most of the work.
        const auto n = unsigned(std::clamp<std::size_t>(workers::usableProcessors(), 1, std::max<std::size_t>(folders.size(), 1)));
        workers::OrderedPool<std::vector<Input>> pool({n, SIZE_MAX, 1, true});
        for (const std::string& folder : folders)
            pool.add([this, folder, &dir, &name](unsigned) { return read(dir + folder + "/", name, nullptr); });
        while (!pool.empty()) keep(pool.take());
    }
};

} // namespace

std::vector<Input> collectInputs(const std::string& archive, const std::vector<std::string>& patterns, bool recursive,
                                 bool spread)
{
    Collecting c;
    c.recursive = recursive;
    c.archiveExists = ::stat(archive.c_str(), &c.archive) == 0;
    for (const std::string& pattern : patterns) {
        const auto slash = pattern.find_last_of('/');
        c.mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
        c.add(slash == std::string::npos ? "" : pattern.substr(0, slash + 1), "", spread && !recursive);
    }
    // The backup list's own order, as the DOS layer folds names.
    std::sort(c.inputs.begin(), c.inputs.end(),
              [](const Input& a, const Input& b) { return dos::compareNoCase(a.name, b.name) < 0; });
    if (spread && !recursive)
        for (std::size_t i = 1; i < c.inputs.size(); ++i)
            if (c.inputs[i].name == c.inputs[i - 1].name)
                throw Failure{"two files are named " + c.inputs[i].name + ": " + c.inputs[i - 1].path + " and "
                              + c.inputs[i].path};
    return std::move(c.inputs);
}

bool spreadFolders()
{
    return environmentFlag("PKZIP_SPREAD_FOLDERS");
}

} // namespace pkzip
