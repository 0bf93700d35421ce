#include "platform/dos/resolution.h"

#include "platform/dos/drives.h"
#include "platform/dos/internal.h"
#include "platform/dos/listing.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <memory_resource>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dos {

using detail::addComponents;
using detail::appendHost;
using detail::isSeparator;
using detail::Resolved;

namespace {

// The name `comp` has in host directory `dir`: the exact name if it exists,
// else the first case-insensitive match in name order. Without `probe`, a
// name no cached listing answers for is taken as spelled, for a caller whose
// own system call on it tells whether it exists.
// `type` receives the entry's type where a searchable listing or a stat of
// the exact name answered (DT_UNKNOWN otherwise: a link among them); `stamped` turns true where a listing checked by
// stat stamp answered, whose changes are not reported.
// `answered` receives the listing that answered, if one did. `at`, when not
// -1, is a descriptor of `dir`, through which the name is looked at without
// walking the whole path again.
std::optional<std::string> lookup(const std::string& dir, std::string_view comp, bool probe = true,
                                  unsigned char* type = nullptr, bool* stamped = nullptr,
                                  const detail::Listing** answered = nullptr, int at = -1)
{
    const auto fromListing = [&](const detail::Listing& l) {
        if (stamped && !l.notified) *stamped = true;
        if (answered) *answered = &l;
        const std::string* found = l.find(comp, type && l.searchable ? type : nullptr);
        return found ? std::optional<std::string>(*found) : std::nullopt;
    };
    if (type) *type = DT_UNKNOWN;
    if (answered) *answered = nullptr;
    if (const detail::Listing* l = detail::cachedListing(dir)) return fromListing(*l);
    if (!probe) return std::string(comp);
    std::string exact = dir;
    appendHost(exact, comp);
    // A directory kept by change notification is there under that name.
    if (detail::isWatchedDirectory(exact)) return std::string(comp);
    struct stat st {};
    const std::string name(comp);
    if ((at >= 0 ? ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) : ::lstat(exact.c_str(), &st)) == 0) {
        if (S_ISDIR(st.st_mode)) detail::watchDirectory(exact);
        // Its type as the stat just told it, so that nobody stats it again to learn it.
        if (type) *type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        return std::string(comp);
    }
    if (errno != ENOENT) return std::nullopt;
    if (const detail::Listing* l = detail::listing(dir)) return fromListing(*l);
    return std::nullopt;
}

// Directories resolved lately, by their expanded DOS text; all of them stand
// while no change is reported (detail::changeCount() stays the same).
struct KnownDirectories {
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Directory {
        std::string host;
        std::string dos;   // as found on the host
        // Its listing once one answered: kept current by notification, it
        // stays in place while no change is reported.
        const detail::Listing* listing = nullptr;
        // A descriptor of it once a name in it was looked at.
        struct Descriptor {
            int fd = -1;
            Descriptor() = default;
            Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
            Descriptor& operator=(Descriptor&& other) noexcept
            {
                std::swap(fd, other.fd);
                return *this;
            }
            ~Descriptor()
            {
                if (fd >= 0) ::close(fd);
            }
        } at;
    };
    std::uint64_t changes = 0;
    std::unordered_map<std::string, Directory, TextHash, std::equal_to<>> byText;
};

// Enough for the directories of one project.
constexpr std::size_t kKnownDirectories = 64;

KnownDirectories& knownDirectories()
{
    static KnownDirectories d;
    return d;
}

} // namespace

Resolved detail::resolve(std::string_view dosPath, bool probeLast)
{
    detail::refresh();
    const std::string full = expand(dosPath);
    // No host name holds a NUL, and the host would read the path only up to
    // it: "C:\..<NUL>" would name the directory above C's root.
    if (full.find('\0') != std::string::npos) return {};
    const auto root = driveRoot(full[0]);
    if (!root) return {};
    Resolved r;
    r.mapped = true;
    r.host = *root;
    r.dos = full.substr(0, 3);
    // Paths are short: their components fit on the stack.
    std::array<std::byte, 48 * sizeof(std::string_view)> space;
    std::pmr::monotonic_buffer_resource arena(space.data(), space.size());
    std::pmr::vector<std::string_view> comps(&arena);
    addComponents(comps, std::string_view(full).substr(3), isSeparator);
    // Paths in a row mostly share a few directories: one resolved lately
    // stands while no change was reported since.
    KnownDirectories& known = knownDirectories();
    if (const std::uint64_t changes = detail::changeCount(); known.changes != changes) {
        known.byText.clear();
        known.changes = changes;
    }
    std::size_t first = 0;
    std::string_view dirText;
    bool stamped = false;
    KnownDirectories::Directory* dir = nullptr;
    if (comps.size() >= 2) {
        dirText = std::string_view(full).substr(0, full.size() - comps.back().size() - 1);
        if (const auto it = known.byText.find(dirText); it != known.byText.end()) {
            dir = &it->second;
            r.host = dir->host;
            r.dos = dir->dos;
            first = comps.size() - 1;
        }
    }
    if (dir && dir->listing) {
        r.parentExists = true;
        const std::string_view last = comps.back();
        auto found = dir->listing->find(last, dir->listing->searchable ? &r.type : nullptr);
        if (!found) r.exists = false;
        const std::string_view name = found ? std::string_view(*found) : last;
        appendHost(r.host, name);
        r.dos += '\\';
        r.dos += name;
        return r;
    }
    for (std::size_t i = first; i < comps.size(); ++i) {
        if (i + 1 == comps.size()) {
            r.parentExists = r.exists;
            // Only a way through watched directories is sure to report a change.
            if (first == 0 && i > 0 && r.exists && !stamped && detail::isWatchedDirectory(r.host)) {
                if (known.byText.size() >= kKnownDirectories) known.byText.clear();
                known.byText.insert_or_assign(std::string(dirText), KnownDirectories::Directory{r.host, r.dos, nullptr, {}});
            }
        }
        std::string name(comps[i]);
        if (r.exists) {
            const bool last = i + 1 == comps.size();
            const detail::Listing* answered = nullptr;
            if (dir && dir->at.fd < 0) dir->at.fd = ::open(dir->host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (auto found = lookup(r.host, comps[i], probeLast || !last, last ? &r.type : nullptr, &stamped, &answered,
                                    dir ? dir->at.fd : -1))
                name = std::move(*found);
            else r.exists = false;
            if (dir && answered && answered->notified) dir->listing = answered;
        }
        appendHost(r.host, name);
        if (i > 0) r.dos += '\\';
        r.dos += name;
    }
    return r;
}

Located locate(std::string_view path, bool spelledLast)
{
    Resolved r = detail::resolve(path, !spelledLast);
    return {r.mapped, std::move(r.host), r.mapped && r.exists, r.mapped && r.parentExists};
}

std::string spelledPath(std::string_view path)
{
    Resolved r = detail::resolve(path);
    return r.mapped ? std::move(r.dos) : expand(path);
}

std::string toHost(std::string_view dosPath)
{
    Resolved r = detail::resolve(dosPath);
    return r.mapped ? std::move(r.host) : std::string();
}

ReadBatch::ReadBatch()
{
    detail::beginBatch();
}

ReadBatch::~ReadBatch()
{
    detail::endBatch();
}

void ReadBatch::recheck()
{
    detail::recheckBatch();
}

} // namespace dos
