// The records of a ZIP archive as the archiver lays them out: a local header
// before each entry's data, one central directory entry per entry, and the
// end records (ZIP64 ones where counts, sizes or offsets need them).
#pragma once

#include "platform/zip/records.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace pkzip::zip {

using ziprecord::kDeflated;
using ziprecord::kLocalSignature;
using ziprecord::kLocalSize;
using ziprecord::kMax32;
using ziprecord::kStored;
inline constexpr std::size_t kLocalZip64Size = 20;  // a local header's ZIP64 extra field, when it has one

// Where an entry is and what it holds, as both of its headers say it.
struct Entry {
    std::uint64_t offset = 0;       // of its local header
    std::uint64_t size = 0;         // uncompressed
    std::uint64_t compressed = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = kStored;
    std::uint16_t flags = 0;        // general-purpose bits
    std::uint16_t time = 0, date = 0;
    std::uint32_t mode = 0;         // the host's st_mode
    bool zip64Local = false;        // the local header holds the sizes in a ZIP64 field
};

// Whether a deflated entry of `size` bytes could end up with a size that
// needs ZIP64: stored blocks add a few bytes per 64 KiB.
bool mayNeedZip64(std::uint64_t size);

// The general-purpose bits for an entry of that name: UTF-8 for a name that
// is UTF-8 and not plain ASCII (any other name keeps its bytes, unflagged),
// and for deflated data the level that made it (as unzip shows it: X, N, F).
std::uint16_t flagsFor(std::string_view name, std::uint16_t method, int level);

// MS-DOS date and time of a host time, in local time; before 1980 is 1980.
struct DosTime {
    std::uint16_t time = 0, date = 0;
};
DosTime dosTime(std::time_t t);

// Appends the entry's local header, name and ZIP64 field if any. Its length
// depends only on the name and zip64Local, so that a header written before
// the data's CRC and size were known can be written again in its place.
void appendLocalHeader(std::string& out, const Entry& e, std::string_view name);

// Appends the entry's central directory entry.
void appendCentralEntry(std::string& out, const Entry& e, std::string_view name);
// Appends the end records for `entries` entries whose central directory of
// `size` bytes starts at `offset`.
void appendEnd(std::string& out, std::uint64_t entries, std::uint64_t offset, std::uint64_t size);

// Little-endian fields.
inline void put16(std::string& out, std::uint64_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
inline void put32(std::string& out, std::uint64_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, (v >> 16) & 0xFFFF);
}
inline void put64(std::string& out, std::uint64_t v)
{
    put32(out, v & 0xFFFFFFFF);
    put32(out, v >> 32);
}

} // namespace pkzip::zip
