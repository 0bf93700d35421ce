// What a ZIP archive says it holds: the members its central directory lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zipread {

struct Member {
    std::string name;               // as stored, bytes unchanged
    std::uint64_t size = 0;         // uncompressed
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t offset = 0;       // of its local header
    std::uint16_t method = 0;       // 0 stored, 8 deflated
    std::uint16_t flags = 0;        // general-purpose bits
    std::uint16_t dosTime = 0;      // modification time and date, DOS-packed local time
    std::uint16_t dosDate = 0;
};

// The members of the archive open as host descriptor `fd`, in the central
// directory's order (ZIP64 archives too); nothing when it is not a ZIP
// archive or cannot be read.
std::optional<std::vector<Member>> readDirectory(int fd);

} // namespace zipread
