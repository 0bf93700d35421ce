// What a ZIP archive says it holds: the members its central directory lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backup {

struct ZipMember {
    std::string name;            // as stored, bytes unchanged
    std::uint64_t size = 0;      // uncompressed
    std::uint32_t crc = 0;
};

// The members of the archive at DOS path `archive`, in the central
// directory's order (ZIP64 archives too); nothing when the file cannot be
// read or is not a ZIP archive.
std::optional<std::vector<ZipMember>> ReadZipDirectory(std::string_view archive);

} // namespace backup
