#include "platform/zip/data.h"

#include "platform/workers/workers.h"
#include "platform/zip/records.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cerrno>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace zipread {
namespace {

using namespace ziprecord;
// Data up to this size is read in one piece and inflated in one call.
constexpr std::size_t kWhole = 1 << 20;
// Pieces of larger data.
constexpr std::size_t kPiece = 1 << 20;
// Room guessed for a local header's extra field, read with the header.
constexpr std::size_t kExtraGuess = 64;

std::uint32_t crcOfBytes(const unsigned char* p, std::size_t n, std::uint32_t crc = 0)
{
    return static_cast<std::uint32_t>(libdeflate_crc32(crc, p, n));
}

unsigned get16(const unsigned char* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

std::uint32_t get32(const unsigned char* p)
{
    return std::uint32_t(get16(p)) | std::uint32_t(get16(p + 2)) << 16;
}

// Where the member's data starts, from the start of its local header in
// `head` (`got` bytes of it read): nothing for a header that is not the
// member's.
std::optional<std::size_t> dataOffset(const unsigned char* head, std::size_t got, const Member& m)
{
    if (got < kLocalSize || get32(head) != kLocalSignature) return std::nullopt;
    const std::size_t nameLength = get16(head + 26), extraLength = get16(head + 28);
    if (nameLength != m.name.size() || got < kLocalSize + nameLength
        || std::string_view(reinterpret_cast<const char*>(head) + kLocalSize, nameLength) != m.name)
        return std::nullopt;
    return kLocalSize + nameLength + extraLength;
}

} // namespace

unsigned char* DataReader::Buffer::reserve(std::size_t n)
{
    if (n > capacity) {
        p = std::make_unique_for_overwrite<unsigned char[]>(n);
        capacity = n;
    }
    return p.get();
}

DataReader::DataReader() = default;

DataReader::~DataReader()
{
    if (inflater_) libdeflate_free_decompressor(inflater_);
    if (z_) inflateEnd(z_.get());
}

bool readFully(int fd, unsigned char* to, std::size_t n, std::uint64_t at)
{
    while (n > 0) {
        const ssize_t k = ::pread(fd, to, n, static_cast<off_t>(at));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        to += k;
        n -= static_cast<std::size_t>(k);
        at += static_cast<std::uint64_t>(k);
    }
    return true;
}

std::optional<std::uint32_t> DataReader::crcOf(const unsigned char* data, std::size_t n, std::uint64_t size,
                                               std::uint16_t method)
{
    if (method == kStored) {
        if (n != size) return std::nullopt;
        return crcOfBytes(data, n);
    }
    if (method != kDeflated) return std::nullopt;
    if (size > kWhole) return inflateStream(-1, 0, data, n, size);
    if (!inflater_) inflater_ = libdeflate_alloc_decompressor();
    if (!inflater_) return std::nullopt;
    unsigned char* out = out_.reserve(std::max<std::size_t>(std::size_t(size), 1));
    std::size_t used = 0;
    // Exactly `size` bytes from exactly the data.
    if (libdeflate_deflate_decompress_ex(inflater_, data, n, out, std::size_t(size), &used, nullptr) != LIBDEFLATE_SUCCESS
        || used != n)
        return std::nullopt;
    return crcOfBytes(out, std::size_t(size));
}

std::optional<std::uint32_t> DataReader::crcAt(int fd, std::uint64_t at, std::uint64_t n, std::uint64_t size,
                                               std::uint16_t method)
{
    if (n <= kWhole) {
        unsigned char* in = read_.reserve(std::max<std::size_t>(std::size_t(n), 1));
        if (!readFully(fd, in, std::size_t(n), at)) return std::nullopt;
        return crcOf(in, std::size_t(n), size, method);
    }
    if (method == kDeflated) return inflateStream(fd, at, nullptr, n, size);
    if (method != kStored || n != size) return std::nullopt;
    return storedStream(fd, at, n);
}

std::optional<std::uint32_t> DataReader::storedStream(int fd, std::uint64_t at, std::uint64_t n, const Sink& sink)
{
    unsigned char* buf = read_.reserve(kPiece);
    std::uint32_t crc = 0;
    for (std::uint64_t done = 0; done < n;) {
        const std::size_t k = std::size_t(std::min<std::uint64_t>(kPiece, n - done));
        if (!readFully(fd, buf, k, at + done) || (sink && !sink(buf, k))) return std::nullopt;
        crc = crcOfBytes(buf, k, crc);
        done += k;
    }
    return crc;
}

// Inflates `n` bytes, read from `fd` at `at` piece by piece, or taken from
// `data` when it is given.
std::optional<std::uint32_t> DataReader::inflateStream(int fd, std::uint64_t at, const unsigned char* data,
                                                       std::uint64_t n, std::uint64_t size, const Sink& sink)
{
    if (!z_) {
        z_ = std::make_unique<z_stream_s>();
        if (inflateInit2(z_.get(), -15) != Z_OK) {
            z_.reset();
            return std::nullopt;
        }
    } else {
        inflateReset(z_.get());
    }
    z_stream_s& z = *z_;
    // A reset keeps the last member's input: what it pointed at may be gone.
    z.next_in = nullptr;
    z.avail_in = 0;
    unsigned char* in = data ? nullptr : read_.reserve(kPiece);
    unsigned char* out = out_.reserve(kPiece);
    std::uint64_t fed = 0, made = 0;
    std::uint32_t crc = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            if (fed == n) return std::nullopt;   // the data ends before the stream
            const std::size_t k = std::size_t(std::min<std::uint64_t>(kPiece, n - fed));
            if (data) {
                z.next_in = const_cast<unsigned char*>(data + fed);
            } else {
                if (!readFully(fd, in, k, at + fed)) return std::nullopt;
                z.next_in = in;
            }
            fed += k;
            z.avail_in = static_cast<uInt>(k);
        }
        z.next_out = out;
        z.avail_out = static_cast<uInt>(kPiece);
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) return std::nullopt;
        const std::size_t got = kPiece - z.avail_out;
        crc = crcOfBytes(out, got, crc);
        made += got;
        if (made > size || (sink && got > 0 && !sink(out, got))) return std::nullopt;
    }
    if (fed != n || z.avail_in != 0 || made != size) return std::nullopt;
    return crc;
}

std::optional<std::uint32_t> DataReader::memberCrc(int fd, const Member& m)
{
    if (m.flags & 1) return std::nullopt;   // encrypted: nothing to compare
    // The header, and a small member's data with it, in one read.
    const std::size_t head = kLocalSize + m.name.size() + kExtraGuess;
    const bool inOne = m.compressed <= kWhole;
    const std::size_t want = head + (inOne ? std::size_t(m.compressed) : 0);
    unsigned char* buf = read_.reserve(want);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t k = ::pread(fd, buf + got, want - got, static_cast<off_t>(m.offset + got));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        got += std::size_t(k);
    }
    const std::optional<std::size_t> start = dataOffset(buf, got, m);
    if (!start) return std::nullopt;
    if (inOne && *start + m.compressed <= got) return crcOf(buf + *start, std::size_t(m.compressed), m.size, m.method);
    return crcAt(fd, m.offset + *start, m.compressed, m.size, m.method);
}

std::optional<std::uint64_t> DataReader::dataStart(int fd, const Member& m)
{
    const std::size_t head = kLocalSize + m.name.size();
    unsigned char* buf = read_.reserve(head);
    if (!readFully(fd, buf, head, m.offset)) return std::nullopt;
    const std::optional<std::size_t> start = dataOffset(buf, head, m);
    if (!start) return std::nullopt;
    return m.offset + *start;
}

std::optional<std::uint32_t> DataReader::memberData(int fd, const Member& m, const Sink& sink)
{
    if (m.flags & 1) return std::nullopt;
    const auto start = dataStart(fd, m);
    if (!start) return std::nullopt;
    if (m.method == kDeflated) return inflateStream(fd, *start, nullptr, m.compressed, m.size, sink);
    if (m.method != kStored || m.compressed != m.size) return std::nullopt;
    return storedStream(fd, *start, m.size, sink);
}

std::vector<std::optional<std::uint32_t>> readMembers(int fd, const std::vector<Member>& members, unsigned workers,
                                                      const std::function<bool()>& stop)
{
    std::vector<std::optional<std::uint32_t>> crcs(members.size());
    std::vector<DataReader> readers(std::max(workers, 1u));
    std::atomic<bool> stopped{false};
    workers::inBatches(members.size(), workers, [&](std::size_t from, std::size_t to, unsigned worker) {
        for (std::size_t i = from; i < to && !stopped; ++i) {
            if (stop && stop()) {
                stopped = true;
                break;
            }
            crcs[i] = readers[worker].memberCrc(fd, members[i]);
        }
    });
    return crcs;
}

} // namespace zipread
