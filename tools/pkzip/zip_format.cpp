#include "tools/pkzip/zip_format.h"

namespace pkzip::zip {

namespace {

using ziprecord::kEndSignature;
using ziprecord::kEntrySignature;
using ziprecord::kZip64EndSignature;
using ziprecord::kZip64Field;
using ziprecord::kZip64LocatorSignature;
constexpr std::uint16_t kMadeByUnix = (3 << 8) | 63;   // Unix attributes, ZIP 6.3
constexpr std::uint16_t kUtf8Flag = 0x0800;

std::uint16_t versionNeeded(const Entry& e, bool zip64)
{
    if (zip64) return 45;
    return e.method == kDeflated ? 20 : 10;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF), as
// a reader that honours the flag decodes it; and no control character but
// tab, CR and LF, which libzip takes for a sign of another encoding and then
// refuses the whole archive for the flag.
bool isUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int n;
        std::uint32_t cp;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
            ++i;
            continue;
        }
        // C0 and C1 could only begin overlong forms, and F5 upward only values past U+10FFFF, so
        // they fail here. n counts the bytes that follow: C3 A9 gives n = 1 and cp = 3, then (3 <<
        // 6) | 0x29 = 0xE9.
        if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07;
        else return false;
        if (i + std::size_t(n) >= s.size()) return false;
        for (int k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += std::size_t(n) + 1;
    }
    return true;
}

} // namespace

// Takes a margin of one byte per 8192 of input plus 64 KiB off the 32-bit limit. For 4,294,500,000
// bytes the limit falls to 4,294,377,529, so the answer is yes although the uncompressed size
// still fits.
bool mayNeedZip64(std::uint64_t size)
{
    return size >= kMax32 - (size / 8192) - (1u << 16);
}

std::uint16_t flagsFor(std::string_view name, std::uint16_t method, int level)
{
    std::uint16_t flags = 0;
    bool ascii = true;
    for (const char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii && isUtf8(name)) flags |= kUtf8Flag;
    if (method == kDeflated) flags |= level >= 8 ? 0x0002 : level <= 2 ? 0x0004 : 0;
    return flags;
}

DosTime dosTime(std::time_t t)
{
    std::tm tm {};
    if (!::localtime_r(&t, &tm) || tm.tm_year < 80) return {0, (1 << 5) | 1};   // 1980-01-01 00:00
    // Seven bits hold the years since 1980, so anything after 2107 becomes 2107-12-31 23:59:58.
    if (tm.tm_year > 207) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
    // Seconds are halved to fit five bits: 2024-03-15 13:45:31 stores 15 for the seconds, giving
    // time 28079 and date (44 << 9) | (3 << 5) | 15 = 22639.
    return {std::uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2)),
            std::uint16_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday)};
}

void appendLocalHeader(std::string& out, const Entry& e, std::string_view name)
{
    put32(out, kLocalSignature);
    put16(out, versionNeeded(e, e.zip64Local));
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, e.time);
    put16(out, e.date);
    put32(out, e.crc);
    // kMax32 sends a reader to the ZIP64 field. Without zip64Local only the low 32 bits are
    // written, so the caller must set it before a size can outgrow them.
    put32(out, e.zip64Local ? kMax32 : e.compressed);
    put32(out, e.zip64Local ? kMax32 : e.size);
    put16(out, name.size());
    put16(out, e.zip64Local ? kLocalZip64Size : 0);
    out += name;
    if (e.zip64Local) {
        put16(out, kZip64Field);
        put16(out, 16);
        put64(out, e.size);
        put64(out, e.compressed);
    }
}

void appendCentralEntry(std::string& out, const Entry& e, std::string_view name)
{
    // A local header with ZIP64 sizes has them in the central entry too.
    const bool bigSize = e.zip64Local || e.size >= kMax32;
    const bool bigCompressed = e.zip64Local || e.compressed >= kMax32;
    const bool bigOffset = e.offset >= kMax32;
    const std::size_t extra = 8 * (std::size_t(bigSize) + std::size_t(bigCompressed) + std::size_t(bigOffset));
    put32(out, kEntrySignature);
    put16(out, kMadeByUnix);
    put16(out, versionNeeded(e, extra > 0));
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, e.time);
    put16(out, e.date);
    put32(out, e.crc);
    put32(out, bigCompressed ? kMax32 : e.compressed);
    put32(out, bigSize ? kMax32 : e.size);
    put16(out, name.size());
    put16(out, extra ? extra + 4 : 0);
    put16(out, 0);                            // comment
    put16(out, 0);                            // disk
    put16(out, 0);                            // internal attributes
    put32(out, std::uint64_t(e.mode & 0xFFFF) << 16);
    put32(out, bigOffset ? kMax32 : e.offset);
    out += name;
    if (extra) {
        put16(out, kZip64Field);
        put16(out, extra);
        if (bigSize) put64(out, e.size);
        if (bigCompressed) put64(out, e.compressed);
        if (bigOffset) put64(out, e.offset);
    }
}

void appendEnd(std::string& out, std::uint64_t entries, std::uint64_t offset, std::uint64_t size)
{
    // The comparisons include 0xFFFF and kMax32 themselves, because those values mark a field
    // whose real value is in the ZIP64 record.
    const bool zip64 = entries >= 0xFFFF || offset >= kMax32 || size >= kMax32;
    if (zip64) {
        // The ZIP64 end record directly follows the directory, so this is its own offset, which
        // the locator needs.
        const std::uint64_t at = offset + size;
        put32(out, kZip64EndSignature);
        put64(out, 44);                        // the record's size after this field
        put16(out, kMadeByUnix);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, entries);
        put64(out, entries);
        put64(out, size);
        put64(out, offset);
        put32(out, kZip64LocatorSignature);
        put32(out, 0);
        put64(out, at);
        put32(out, 1);
    }
    put32(out, kEndSignature);
    put16(out, 0);
    put16(out, 0);
    put16(out, entries >= 0xFFFF ? 0xFFFF : entries);
    put16(out, entries >= 0xFFFF ? 0xFFFF : entries);
    put32(out, size >= kMax32 ? kMax32 : size);
    put32(out, offset >= kMax32 ? kMax32 : offset);
    put16(out, 0);                             // comment
}

} // namespace pkzip::zip
