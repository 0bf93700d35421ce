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

#include <cstdint>
#include <dirent.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dos::detail {

// Hashes and compares names with A-Z folded to a-z, without making a
// folded copy.
struct FoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
};
struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

struct Listing {
    // A name's type as readdir gave it (DT_REG, DT_DIR, ...), so that an
    // ordinary file or a directory is told without a stat. A link (DT_LNK)
    // or an unknown type (DT_UNKNOWN) still needs one.
    // Every entry but "." and "..", one node each; names that fold alike
    // share a bucket.
    std::unordered_multimap<std::string, unsigned char, FoldedHash, FoldedEqual> byName;
    // The directory could be searched when it was read, so its entries could
    // be stat'ed; a type from the listing stands for a stat only then.
    bool searchable = false;
    // Kept current by change notification rather than checked by stat stamp.
    bool notified = false;

    // The exact name if present, else the first case-insensitive match in
    // name order, or nullptr; `type` receives its type (DT_UNKNOWN for no match).
    const std::string* find(std::string_view name, unsigned char* type = nullptr) const;
    // Whether `name` is the only entry that folds as it does.
    bool holdsAlone(std::string_view name) const;
    // A name listed already takes the new type: it was replaced.
    void insert(const std::string& name, unsigned char type = 0);
    void erase(const std::string& name);
};

// Applies the changes reported since the last call. Once per operation,
// before the lookups of listing() and cachedListing().
void refresh();
// An ordinary file (or, with DT_DIR, a directory) this process has just
// made under host path `path` joins its directory's listing at once, not
// only when its change is reported; so lookups in a ReadBatch find it. Made
// on a thread other than the one whose lookups these are, it joins when its
// change is reported (or the listing is read again), as another program's.
void noteCreated(const std::string& path, unsigned char type = DT_REG);
// The scope of a ReadBatch: refresh() applies changes once, at its first
// call inside, until recheckBatch().
void beginBatch();
void endBatch();
void recheckBatch();
// The listing of host directory `dir` as it is now, or nullptr when it
// cannot be read.
const Listing* listing(const std::string& dir);
// The cached listing of `dir` when one is held and still valid, else nullptr;
// never reads the directory.
const Listing* cachedListing(const std::string& dir);

// Counts the reported changes that could alter how a path resolves (all
// but a new name, new also without regard to case), and every time the
// cache started over, so that a result worked out through watched
// directories stands while it stays the same.
std::uint64_t changeCount();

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
