#include "tools/pkzip/inputs.h"

#include "tools/pkzip/failure.h"
#include "tools/pkzip/options.h"

#include "platform/dos/search.h"
#include "platform/dos/text.h"
#include "platform/workers/workers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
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

// The files found in one directory, each with what tells it from another
// name of the same file.
struct Found {
    std::vector<Input> files;
    std::vector<std::pair<dev_t, ino_t>> ids;
    std::vector<std::uint32_t> byName;   // the files in name order, once ordered (else empty)
};

bool before(const Input& a, const Input& b)
{
    return dos::compareNoCase(a.name, b.name) < 0;
}

// Puts the files' order by name beside them, on the thread that found them.
void orderByName(Found& found)
{
    found.byName.resize(found.files.size());
    std::iota(found.byName.begin(), found.byName.end(), 0u);
    std::sort(found.byName.begin(), found.byName.end(),
              [&](std::uint32_t a, std::uint32_t b) { return before(found.files[a], found.files[b]); });
}

// The runs of `files`, each in name order and starting where `starts` says,
// merged into one list in name order; of names that order as one, the
// earlier run's first.
std::vector<Input> mergeRuns(std::vector<Input>& files, const std::vector<std::size_t>& starts)
{
    struct Cursor {
        std::size_t at, end;
    };
    std::vector<Cursor> heap;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : files.size();
        if (starts[k] < end) heap.push_back({starts[k], end});
    }
    const auto later = [&](const Cursor& a, const Cursor& b) {
        const int c = dos::compareNoCase(files[a.at].name, files[b.at].name);
        return c != 0 ? c > 0 : a.at > b.at;
    };
    std::make_heap(heap.begin(), heap.end(), later);
    std::vector<Input> merged;
    merged.reserve(files.size());
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        Cursor& c = heap.back();
        merged.push_back(std::move(files[c.at++]));
        if (c.at == c.end) heap.pop_back();
        else std::push_heap(heap.begin(), heap.end(), later);
    }
    return merged;
}

struct Collecting {
    std::string mask;
    bool recursive;
    bool archiveExists;
    struct stat archive;
    std::unordered_set<std::pair<dev_t, ino_t>, FileIdHash> seen;   // a file that two patterns match is packed once
    Inputs inputs;
    std::vector<std::size_t> runs;   // where each run of files kept in name order starts, when they were ordered

    // Directory `dir`'s place among the folders, for the files found there.
    std::uint32_t folder(const std::string& dir)
    {
        inputs.folders.push_back(dir);
        return std::uint32_t(inputs.folders.size() - 1);
    }

    // The files of `dir` (a host path ending in '/', or empty for ".", the
    // folder at `at`) that the mask matches, their entries named below
    // `name`, not yet checked against those seen; its folders go to
    // `folders` when given.
    Found read(const std::string& dir, std::uint32_t at, const std::string& name, std::vector<std::string>* folders) const
    {
        const std::string path = dir.empty() ? "." : dir;
        DIR* d = ::opendir(path.c_str());
        if (!d) throw Failure{"cannot read directory " + path + ": " + errnoText(errno)};
        Found found;
        while (dirent* e = ::readdir(d)) {
            const std::string entry = e->d_name;
            if (entry == "." || entry == "..") continue;
            if (isFolder(d, e)) {
                if (folders) folders->push_back(entry);
                continue;
            }
            if (!dos::matchesPattern(entry, mask)) continue;
            struct stat st {};
            if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
            if (archiveExists && st.st_dev == archive.st_dev && st.st_ino == archive.st_ino) continue;
            found.files.push_back({name + entry, std::uint64_t(st.st_size), std::int64_t(st.st_mtime),
                                   std::uint32_t(st.st_mode), at});
            found.ids.emplace_back(st.st_dev, st.st_ino);
        }
        ::closedir(d);
        return found;
    }

    // The files not seen before, each file's first name in the order they
    // were found; those ordered by name go in that order, as a run.
    void keep(Found&& found)
    {
        if (found.byName.empty()) {
            for (std::size_t i = 0; i < found.files.size(); ++i)
                if (seen.insert(found.ids[i]).second) inputs.files.push_back(std::move(found.files[i]));
            return;
        }
        std::vector<char> fresh(found.files.size());
        for (std::size_t i = 0; i < found.files.size(); ++i) fresh[i] = seen.insert(found.ids[i]).second;
        runs.push_back(inputs.files.size());
        for (const std::uint32_t i : found.byName)
            if (fresh[i]) inputs.files.push_back(std::move(found.files[i]));
    }

    // The files of `dir` and, recursively or spread, of its folders.
    void add(const std::string& dir, const std::string& name, bool spreadHere = false)
    {
        std::vector<std::string> folders;
        Found here = read(dir, folder(dir), name, recursive || spreadHere ? &folders : nullptr);
        if (!spreadHere) {
            keep(std::move(here));
            for (const std::string& sub : folders) add(dir + sub + "/", name + sub + "/");
            return;
        }
        orderByName(here);
        keep(std::move(here));
        // Each spread folder on a worker of its own, all at once: asking for
        // every file's size and time is most of the work, and ordering them
        // the rest, so the folders' files are merged in name order here.
        const auto n = unsigned(std::clamp<std::size_t>(workers::usableProcessors(), 1, std::max<std::size_t>(folders.size(), 1)));
        std::vector<Found> found(folders.size());
        workers::OrderedPool<void> pool({n, SIZE_MAX, 0, true});
        for (std::size_t k = 0; k < folders.size(); ++k) {
            std::string path = dir + folders[k] + "/";
            const std::uint32_t at = folder(path);
            pool.add([this, path = std::move(path), at, &name, &found, k](unsigned) {
                found[k] = read(path, at, name, nullptr);
                orderByName(found[k]);
            });
        }
        for (Found& f : found) {
            pool.take();
            keep(std::move(f));
        }
    }
};

} // namespace

std::string Inputs::path(std::size_t i) const
{
    const std::string& name = files[i].name;
    const auto slash = name.rfind('/');
    return folders[files[i].folder] + (slash == std::string::npos ? name : name.substr(slash + 1));
}

Inputs collectInputs(const std::string& archive, const std::vector<std::string>& patterns, bool recursive,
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
    std::vector<Input>& files = c.inputs.files;
    if (spread && !recursive) files = mergeRuns(files, c.runs);
    else std::sort(files.begin(), files.end(), before);
    if (spread && !recursive)
        for (std::size_t i = 1; i < files.size(); ++i)
            if (files[i].name == files[i - 1].name)
                throw Failure{"two files are named " + files[i].name + ": " + c.inputs.path(i - 1) + " and "
                              + c.inputs.path(i)};
    return std::move(c.inputs);
}

bool spreadFolders()
{
    return environmentFlag("PKZIP_SPREAD_FOLDERS");
}

} // namespace pkzip
