// Cached directory listings for case-insensitive name lookup and searches.
// Internal to the DOS layer (tests include it to choose the validation).
//
// On local file systems a listing is kept current by change notification:
// the directory and each of its ancestors are watched, and reported changes
// are applied to the cached names, so a lookup costs no system call beyond
// one check for pending changes per operation. Elsewhere (network and user-
// space file systems, where notification misses other machines' changes) a
// listing is checked against the directory's stat stamp on every use.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dos::detail {

struct NameOrder {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct Listing {
    std::set<std::string, NameOrder> names;   // every entry but "." and ".."
    // Folded name -> the names that fold to it, in name order.
    std::unordered_map<std::string, std::vector<std::string>> byFolded;

    // The exact name if present, else the first case-insensitive match.
    std::optional<std::string> find(std::string_view name) const;
    void insert(const std::string& name);
    void erase(const std::string& name);
};

// Applies the changes reported since the last call. Once per operation,
// before the lookups of listing() and cachedListing().
void refresh();
// The listing of host directory `dir` as it is now, or nullptr when it
// cannot be read.
const Listing* listing(const std::string& dir);
// The cached listing of `dir` when one is held and still valid, else nullptr;
// never reads the directory.
const Listing* cachedListing(const std::string& dir);
// A DOS path resolved to the host, for the layer's own file services, which
// then work on host paths rather than resolving the same path again.
struct HostPath {
    bool mapped = false;         // the drive is in the table
    std::string host;
    bool exists = false;         // every component was found
    bool parentExists = false;   // every component but the last was found
};
// Without `probeLast`, a last component that no cached listing answers for
// keeps its spelling and counts as found, for a caller that opens it anyway
// and looks again (probing) only when that finds nothing.
HostPath hostPath(std::string_view dosPath, bool probeLast = true);

// True when host directory `path` is watched by change notification, and so
// known to exist under that very name, without a system call.
bool isWatchedDirectory(const std::string& path);
// Watches host directory `path`, found under that name, so that later
// lookups through it need no system call; nothing where notification would
// miss changes.
void watchDirectory(const std::string& path);

// Forgets every listing and turns change notification back on.
void forgetListings();
// False: every listing is validated by its stat stamp, as on network file
// systems, until the next forgetListings(). Forgets the cache.
void useChangeNotification(bool on);

} // namespace dos::detail
