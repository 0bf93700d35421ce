#include "platform/dos/listing.h"

#include "platform/dos/internal.h"
#include "platform/dos/text.h"

#include <climits>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dos::detail {
namespace {

// What tells a directory apart from its earlier self: a new entry changes its
// mtime and ctime, a replaced directory has another inode.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};

    static Stamp of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim}; }
    bool operator==(const Stamp& o) const
    {
        return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec
            && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct Entry {
    int wd = -1;               // watch on this path, or -1
    bool hasListing = false;
    bool byStamp = false;      // the listing is checked against `stamp`, not kept by the watch
    Stamp stamp;
    // The directory changed so shortly before it was read that a later change
    // might carry the same timestamp; such a listing is read again next time.
    bool racy = false;
    Listing listing;
};

struct Cache {
    std::uint64_t changes = 0;
    bool notification = true;
    int notify = -1;   // inotify descriptor
    int mounts = -1;   // /proc/self/mountinfo, which signals mounts and unmounts
    int ready = -1;    // epoll over both: one cheap call tells whether either has news
    std::map<std::string, Entry> entries;   // by host path; a subtree is one range
    std::unordered_map<int, std::vector<std::string>> watched;   // wd -> paths (links give several)
    int batches = 0;              // ReadBatch scopes open
    bool batchChecked = false;    // changes were applied since the outermost one began
    const std::thread::id owner = std::this_thread::get_id();   // the thread whose lookups these are

    // At the end of the process the watches go one by one and the
    // descriptor is left to the exit: a descriptor that still holds watches
    // when it closes makes the exit wait for the kernel to retire them
    // (some 10-20 ms on every run).
    ~Cache()
    {
        if (notify < 0) return;
        for (const auto& [wd, paths] : watched) ::inotify_rm_watch(notify, wd);
    }
};

// Past this many watched paths the cache starts over rather than growing
// without bound.
constexpr std::size_t kMaxEntries = 4096;

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
    | IN_MOVE_SELF | IN_ONLYDIR;

Cache& cache()
{
    static Cache c;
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

// File systems on which every change is made through this machine's kernel,
// so that notification sees all of them.
bool notifiesEveryChange(const std::string& dir)
{
    struct statfs fs {};
    if (::statfs(dir.c_str(), &fs) != 0) return false;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
    case 0xEF53:       // ext2, ext3, ext4
    case 0x58465342:   // xfs
    case 0x9123683E:   // btrfs
    case 0x01021994:   // tmpfs
    case 0x858458F6:   // ramfs
    case 0x4D44:       // vfat, msdos
    case 0x2011BAB0:   // exfat
    case 0x5346544E:   // ntfs
    case 0x7366746E:   // ntfs3
    case 0xF2F52010:   // f2fs
    case 0x794C7630:   // overlay
    case 0x52654973:   // reiserfs
    case 0x3153464A:   // jfs
    case 0x482B:       // hfsplus
    case 0x2FC12FC1:   // zfs
    case 0xCA451A4E:   // bcachefs
    case 0x9660:       // iso9660
    case 0x15013346:   // udf
        return true;
    default:
        return false;
    }
}

std::string childPath(const std::string& dir, std::string_view name)
{
    std::string out = dir;
    if (out.back() != '/') out += '/';
    out += name;
    return out;
}

void closeWatcher(Cache& c)
{
    ++c.changes;
    if (c.notify >= 0) ::close(c.notify);
    if (c.mounts >= 0) ::close(c.mounts);
    if (c.ready >= 0) ::close(c.ready);
    c.notify = c.mounts = c.ready = -1;
    c.entries.clear();
    c.watched.clear();
}

bool openWatcher(Cache& c)
{
    if (c.notify >= 0) return true;
    if (!c.notification) return false;
    c.notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    c.mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    c.ready = ::epoll_create1(EPOLL_CLOEXEC);
    const auto add = [&](int fd, std::uint32_t events) {
        epoll_event ev{};
        ev.events = events;
        ev.data.fd = fd;
        return ::epoll_ctl(c.ready, EPOLL_CTL_ADD, fd, &ev) == 0;
    };
    // Without word of mounts a watched directory could be covered unseen.
    if (c.notify < 0 || c.mounts < 0 || c.ready < 0 || !add(c.notify, EPOLLIN) || !add(c.mounts, EPOLLPRI)) {
        closeWatcher(c);
        c.notification = false;
        return false;
    }
    return true;
}

void unwatch(Cache& c, const std::string& path, int wd)
{
    const auto it = c.watched.find(wd);
    if (it == c.watched.end()) return;
    std::erase(it->second, path);
    if (it->second.empty()) {
        ::inotify_rm_watch(c.notify, wd);
        c.watched.erase(it);
    }
}

// Forgets `path` and everything cached below it.
void dropTree(Cache& c, const std::string& path)
{
    const auto drop = [&](std::map<std::string, Entry>::iterator it) {
        if (it->second.wd >= 0) unwatch(c, it->first, it->second.wd);
        return c.entries.erase(it);
    };
    if (const auto it = c.entries.find(path); it != c.entries.end()) drop(it);
    const std::string prefix = path == "/" ? path : path + '/';
    for (auto it = c.entries.lower_bound(prefix); it != c.entries.end() && it->first.starts_with(prefix);)
        it = drop(it);
}

bool ensureWatched(Cache& c, const std::string& path)
{
    if (const auto it = c.entries.find(path); it != c.entries.end() && it->second.wd >= 0) return true;
    const int wd = ::inotify_add_watch(c.notify, path.c_str(), kWatchMask);
    if (wd < 0) return false;
    c.entries[path].wd = wd;
    c.watched[wd].push_back(path);
    return true;
}

// Watches `dir` and, first, every directory above it, so that a rename or a
// changed link anywhere on the way reports itself.
bool watchWithAncestors(Cache& c, const std::string& dir)
{
    if (!ensureWatched(c, "/")) return false;
    for (std::size_t slash = 0; (slash = dir.find('/', slash + 1)) != std::string::npos;)
        if (!ensureWatched(c, dir.substr(0, slash))) return false;
    return ensureWatched(c, dir);
}

// A new entry whose name, without regard to case, is new to its directory,
// with nothing cached under it: every path resolved before still resolves
// the same, as none of them could have gone through it.
bool onlyAddsANewName(const Cache& c, const inotify_event& ev, const std::vector<std::string>& paths)
{
    if (!(ev.mask & (IN_CREATE | IN_MOVED_TO)) || ev.len == 0) return false;
    const std::string name = ev.name;
    for (const std::string& dir : paths) {
        const std::string child = childPath(dir, name);
        if (c.entries.contains(child)) return false;
        const auto below = c.entries.lower_bound(child + '/');
        if (below != c.entries.end() && below->first.starts_with(child + '/')) return false;
        const auto e = c.entries.find(dir);
        if (e == c.entries.end() || !e->second.hasListing) continue;
        // Known already under that very name, and alone with it: a file this
        // process made and noted.
        if (e->second.listing.find(name) && !e->second.listing.holdsAlone(name)) return false;
    }
    return true;
}

void applyEvent(Cache& c, const inotify_event& ev)
{
    const auto it = c.watched.find(ev.wd);
    if (it == c.watched.end()) {
        ++c.changes;
        return;
    }
    const std::vector<std::string> paths = it->second;   // dropping edits the original
    if (!onlyAddsANewName(c, ev, paths)) ++c.changes;
    for (const std::string& dir : paths) {
        if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
            dropTree(c, dir);
            continue;
        }
        if (ev.len == 0) continue;
        const std::string name = ev.name;
        // Whatever was cached through that name may now be somewhere else.
        dropTree(c, childPath(dir, name));
        const auto e = c.entries.find(dir);
        if (e == c.entries.end() || !e->second.hasListing || e->second.byStamp) continue;
        // A new directory says so; any other new entry is told by a stat.
        if (ev.mask & (IN_CREATE | IN_MOVED_TO))
            e->second.listing.insert(name, (ev.mask & IN_ISDIR) ? DT_DIR : DT_UNKNOWN);
        else if (ev.mask & (IN_DELETE | IN_MOVED_FROM)) e->second.listing.erase(name);
    }
}

bool readNames(const std::string& dir, Listing& out)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        out.byName.emplace(n, e->d_type);   // readdir names each entry once
    }
    ::closedir(d);
    out.searchable = ::faccessat(AT_FDCWD, dir.c_str(), X_OK, AT_EACCESS) == 0;
    return true;
}

} // namespace

std::size_t FoldedHash::operator()(std::string_view name) const
{
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(foldChar(c))) * 1099511628211ull;
    return h;
}

bool FoldedEqual::operator()(std::string_view a, std::string_view b) const
{
    return equalsNoCase(a, b);
}

const std::string* Listing::find(std::string_view name, unsigned char* type) const
{
    if (type) *type = DT_UNKNOWN;
    auto [it, end] = byName.equal_range(name);
    if (it == end) return nullptr;
    auto match = it;
    for (; it != end; ++it) {
        if (it->first == name) {
            match = it;
            break;
        }
        if (compareNoCase(it->first, match->first) < 0) match = it;
    }
    if (type) *type = match->second;
    return &match->first;
}

bool Listing::holdsAlone(std::string_view name) const
{
    const auto [it, end] = byName.equal_range(name);
    return it != end && it->first == name && std::next(it) == end;
}

void Listing::insert(const std::string& name, unsigned char type)
{
    auto [it, end] = byName.equal_range(name);
    for (; it != end; ++it) {
        if (it->first == name) {
            it->second = type;
            return;
        }
    }
    byName.emplace(name, type);
}

void Listing::erase(const std::string& name)
{
    auto [it, end] = byName.equal_range(name);
    for (; it != end; ++it) {
        if (it->first == name) {
            byName.erase(it);
            return;
        }
    }
}

void refresh()
{
    Cache& c = cache();
    if (c.batches > 0) {
        if (c.batchChecked) return;
        c.batchChecked = true;
    }
    if (c.notify < 0) return;
    epoll_event ready[2];
    const int n = ::epoll_wait(c.ready, ready, 2, 0);
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) {
        if (ready[i].data.fd == c.mounts && (ready[i].events & (EPOLLPRI | EPOLLERR))) {
            closeWatcher(c);
            return;
        }
    }
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(c.notify, buf, sizeof buf);
        if (n <= 0) return;
        // A read that left room for another event took all that were queued.
        const bool drained = std::size_t(n) <= sizeof buf - (sizeof(inotify_event) + NAME_MAX + 1);
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
            at += ssize_t(sizeof(inotify_event) + ev->len);
            if (ev->mask & IN_Q_OVERFLOW) {
                closeWatcher(c);
                return;
            }
            applyEvent(c, *ev);
        }
        if (drained) return;
    }
}

void noteCreated(const std::string& path, unsigned char type)
{
    Cache& c = cache();
    if (std::this_thread::get_id() != c.owner) return;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return;
    const auto e = c.entries.find(slash == 0 ? std::string("/") : path.substr(0, slash));
    if (e == c.entries.end() || !e->second.hasListing || e->second.byStamp) return;
    e->second.listing.insert(path.substr(slash + 1), type);
}

void beginBatch()
{
    Cache& c = cache();
    if (c.batches++ == 0) c.batchChecked = false;
}

void endBatch()
{
    --cache().batches;
}

void recheckBatch()
{
    cache().batchChecked = false;
}

std::uint64_t changeCount()
{
    return cache().changes;
}

bool isWatchedDirectory(const std::string& path)
{
    const Cache& c = cache();
    if (c.notify < 0) return false;
    const auto it = c.entries.find(path);
    return it != c.entries.end() && it->second.wd >= 0;
}

void watchDirectory(const std::string& path)
{
    Cache& c = cache();
    if (!c.notification || c.entries.size() >= kMaxEntries || c.entries.contains(path) || !openWatcher(c)) return;
    if (notifiesEveryChange(path) && watchWithAncestors(c, path)) return;
    // An entry without a watch: not tried again until the cache starts over.
    c.entries.try_emplace(path);
}

const Listing* cachedListing(const std::string& dir)
{
    Cache& c = cache();
    const auto it = c.entries.find(dir);
    if (it == c.entries.end() || !it->second.hasListing) return nullptr;
    const Entry& e = it->second;
    if (!e.byStamp) return &e.listing;
    if (e.racy) return nullptr;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !(e.stamp == Stamp::of(st))) return nullptr;
    return &e.listing;
}

const Listing* listing(const std::string& dir)
{
    if (const Listing* l = cachedListing(dir)) return l;
    Cache& c = cache();
    if (c.entries.size() >= kMaxEntries) closeWatcher(c);

    const bool watched = notifiesEveryChange(dir) && openWatcher(c) && watchWithAncestors(c, dir);
    struct stat st {};
    timespec readStart{};
    ::clock_gettime(CLOCK_REALTIME, &readStart);
    Listing fresh;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !readNames(dir, fresh)) {
        if (const auto it = c.entries.find(dir); it != c.entries.end()) it->second.hasListing = false;
        return nullptr;
    }
    Entry& e = c.entries[dir];
    e.hasListing = true;
    e.byStamp = !watched;
    e.stamp = Stamp::of(st);
    e.racy = changedTooRecently(st, readStart);
    e.listing = std::move(fresh);
    e.listing.notified = watched;
    return &e.listing;
}

void forgetListings()
{
    Cache& c = cache();
    closeWatcher(c);
    c.notification = true;
}

void useChangeNotification(bool on)
{
    Cache& c = cache();
    closeWatcher(c);
    c.notification = on;
}

} // namespace dos::detail
