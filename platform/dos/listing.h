// Cached directory listings for case-insensitive name lookup and searches.
// Internal to the DOS layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dos::detail {

struct Listing {
    std::vector<std::string> names;   // every entry but "." and "..", in name order
    // Folded name -> indices into names, in name order.
    std::unordered_map<std::string, std::vector<std::uint32_t>> byFolded;

    // The exact name if present, else the first case-insensitive match.
    std::optional<std::string> find(std::string_view name) const;
};

// The listing of host directory `dir` as it is now, or nullptr when it cannot
// be read. One stat of the directory when the cached copy is still valid.
const Listing* listing(const std::string& dir);
// The cached listing of `dir` when one is held and still valid (one stat),
// else nullptr; never reads the directory.
const Listing* cachedListing(const std::string& dir);
void forgetListings();

} // namespace dos::detail
