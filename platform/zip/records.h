// The records of a ZIP archive (PKWARE's APPNOTE): their signatures, the
// sizes of their fixed parts and the compression methods, as the archiver
// writes them and the reader reads them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ziprecord {

inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;

inline constexpr std::uint32_t kLocalSignature = 0x04034b50;          // before each entry's data
inline constexpr std::uint32_t kEntrySignature = 0x02014b50;          // a central directory entry
inline constexpr std::uint32_t kEndSignature = 0x06054b50;            // the end of the central directory
inline constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;

inline constexpr std::size_t kLocalSize = 30;          // the fixed parts, without names and extra fields
inline constexpr std::size_t kEntrySize = 46;
inline constexpr std::size_t kEndSize = 22;
inline constexpr std::size_t kZip64EndSize = 56;
inline constexpr std::size_t kZip64LocatorSize = 20;

inline constexpr std::uint16_t kZip64Field = 0x0001;   // the extra field that holds 64-bit sizes and offsets
inline constexpr std::uint32_t kMax32 = 0xFFFFFFFF;    // a 32-bit field that says: see the ZIP64 field

} // namespace ziprecord
