// Each member's data read back as it is stored: inflated again, and the
// CRC-32 of the bytes it comes to.
#pragma once

#include "platform/zip/directory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct libdeflate_decompressor;
struct z_stream_s;

namespace zipread {

// Reads `n` bytes at offset `at` of the file open as `fd`; false when the
// file ends first or cannot be read.
bool readFully(int fd, unsigned char* to, std::size_t n, std::uint64_t at);

// One thread's buffers and inflaters, for any number of members in turn.
class DataReader {
public:
    DataReader();
    ~DataReader();
    DataReader(const DataReader&) = delete;
    DataReader& operator=(const DataReader&) = delete;

    // The CRC-32 of what `n` bytes of data stored with `method` (0 stored, 8
    // deflated) come to, when that is exactly `size` bytes and takes exactly
    // those `n`; nothing otherwise, and for any other method.
    std::optional<std::uint32_t> crcOf(const unsigned char* data, std::size_t n, std::uint64_t size,
                                       std::uint16_t method);
    // The same for the data at offset `at` of the file open as `fd`.
    std::optional<std::uint32_t> crcAt(int fd, std::uint64_t at, std::uint64_t n, std::uint64_t size,
                                       std::uint16_t method);
    // A member as its own local header finds it: the header there, with the
    // member's name, and its data as the central directory sizes it.
    // Nothing for a member that does not read back so, or is encrypted.
    std::optional<std::uint32_t> memberCrc(int fd, const Member& m);
    // The bytes a member comes to, handed to `sink` piece by piece as they
    // are read (a false from it stops the reading); the CRC-32 of them, or
    // nothing as for memberCrc.
    using Sink = std::function<bool(const unsigned char* bytes, std::size_t n)>;
    std::optional<std::uint32_t> memberData(int fd, const Member& m, const Sink& sink);

private:
    struct Buffer {
        std::unique_ptr<unsigned char[]> p;
        std::size_t capacity = 0;
        unsigned char* reserve(std::size_t n);
    };
    std::optional<std::uint32_t> inflateStream(int fd, std::uint64_t at, const unsigned char* data, std::uint64_t n,
                                               std::uint64_t size, const Sink& sink = {});
    // The CRC-32 of `n` stored bytes at offset `at`, read piece by piece and
    // each piece handed to `sink` when there is one.
    std::optional<std::uint32_t> storedStream(int fd, std::uint64_t at, std::uint64_t n, const Sink& sink = {});
    // Where the member's data starts, as its own local header says; nothing
    // for a header that is not the member's.
    std::optional<std::uint64_t> dataStart(int fd, const Member& m);

    Buffer read_, out_;
    libdeflate_decompressor* inflater_ = nullptr;
    std::unique_ptr<z_stream_s> z_;
};

// Every member read back (memberCrc) on `workers` threads at once; `stop`,
// asked between members, ends it early, leaving the rest unread (nothing).
std::vector<std::optional<std::uint32_t>> readMembers(int fd, const std::vector<Member>& members, unsigned workers,
                                                      const std::function<bool()>& stop = {});

} // namespace zipread
