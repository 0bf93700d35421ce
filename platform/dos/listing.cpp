#include "platform/dos/listing.h"

#include "platform/dos/dos.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

namespace dos::detail {
namespace {

// What tells a directory apart from its earlier self: a new entry changes its
// mtime and ctime, a replaced directory has another inode.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    off_t size = 0;

    static Stamp of(const struct stat& st)
    {
        return {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, st.st_size};
    }
    bool operator==(const Stamp& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
            && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec
            && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct Cached {
    Stamp stamp;
    // The directory changed so shortly before it was read that a later change
    // might carry the same timestamp; such a listing is read again next time.
    bool racy = false;
    Listing listing;
};

// Enough directories for any working set of the program; past it the cache
// starts over rather than growing without bound.
constexpr std::size_t kMaxCached = 1024;

std::unordered_map<std::string, Cached>& cache()
{
    static std::unordered_map<std::string, Cached> c;
    return c;
}

std::int64_t nanos(const timespec& t)
{
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// File-system timestamps come from a coarse clock (a scheduler tick), and on
// some file systems in whole seconds; a change within that span of the read
// could leave the stamp unchanged.
bool changedTooRecently(const struct stat& st, const timespec& readStart)
{
    const bool wholeSeconds = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
    const std::int64_t margin = wholeSeconds ? 2'000'000'000 : 50'000'000;
    const std::int64_t start = nanos(readStart);
    return nanos(st.st_mtim) >= start - margin || nanos(st.st_ctim) >= start - margin;
}

bool readNames(const std::string& dir, std::vector<std::string>& names)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        names.emplace_back(n);
    }
    ::closedir(d);
    return true;
}

} // namespace

std::optional<std::string> Listing::find(std::string_view name) const
{
    const auto it = byFolded.find(lower(name));
    if (it == byFolded.end()) return std::nullopt;
    for (const std::uint32_t i : it->second)
        if (names[i] == name) return names[i];
    return names[it->second.front()];
}

const Listing* listing(const std::string& dir)
{
    auto& c = cache();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        c.erase(dir);
        return nullptr;
    }
    const Stamp stamp = Stamp::of(st);
    if (const auto it = c.find(dir); it != c.end() && !it->second.racy && it->second.stamp == stamp)
        return &it->second.listing;

    timespec readStart{};
    ::clock_gettime(CLOCK_REALTIME, &readStart);
    Listing fresh;
    if (!readNames(dir, fresh.names)) {
        c.erase(dir);
        return nullptr;
    }
    std::sort(fresh.names.begin(), fresh.names.end(),
              [](const std::string& a, const std::string& b) { return compareNoCase(a, b) < 0; });
    fresh.byFolded.reserve(fresh.names.size());
    for (std::uint32_t i = 0; i < fresh.names.size(); ++i) fresh.byFolded[lower(fresh.names[i])].push_back(i);

    if (c.size() >= kMaxCached && !c.count(dir)) c.clear();
    Cached& slot = c[dir];
    slot.stamp = stamp;
    slot.racy = changedTooRecently(st, readStart);
    slot.listing = std::move(fresh);
    return &slot.listing;
}

const Listing* cachedListing(const std::string& dir)
{
    auto& c = cache();
    const auto it = c.find(dir);
    if (it == c.end() || it->second.racy) return nullptr;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !(it->second.stamp == Stamp::of(st))) return nullptr;
    return &it->second.listing;
}

void forgetListings()
{
    cache().clear();
}

} // namespace dos::detail
