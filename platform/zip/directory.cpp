#include "platform/zip/directory.h"

#include "platform/zip/records.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zipread {
namespace {

using namespace ziprecord;
constexpr std::size_t kMaxComment = 0xFFFF;

// Little-endian fields of a byte buffer; reads past its end give 0 and
// mark it, so a truncated record is told from a whole one.
class Fields {
public:
    Fields(const std::string& bytes, std::size_t at) : b_(bytes), at_(at) {}
    std::uint64_t get(int width)
    {
        std::uint64_t v = 0;
        if (at_ + std::size_t(width) > b_.size()) {
            short_ = true;
            at_ = b_.size();
            return 0;
        }
        for (int i = 0; i < width; ++i) v |= std::uint64_t(static_cast<unsigned char>(b_[at_ + i])) << (8 * i);
        at_ += std::size_t(width);
        return v;
    }
    void skip(std::size_t n) { at_ = std::min(b_.size(), at_ + n); }
    void moveTo(std::size_t at) { at_ = std::min(b_.size(), at); }
    std::size_t at() const { return at_; }
    bool whole() const { return !short_; }

private:
    const std::string& b_;
    std::size_t at_;
    bool short_ = false;
};

bool readAt(int fd, std::uint64_t offset, std::size_t length, std::string& out)
{
    out.resize(length);
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = ::pread(fd, out.data() + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

struct Directory {
    std::uint64_t entries = 0, size = 0, offset = 0;
};

// The central directory of `size` bytes at `offset`, read a block at a time
// as its entries are taken in turn.
class DirectoryWindow {
public:
    DirectoryWindow(int fd, std::uint64_t offset, std::uint64_t size) : fd_(fd), offset_(offset), size_(size) {}
    // The next `n` bytes are in the window, read when they are not; false
    // when the directory ends before them or they cannot be read.
    bool holds(std::size_t n)
    {
        if (n > size_ - at_) return false;
        if (at_ - start_ + n <= bytes_.size()) return true;
        start_ = at_;
        const std::size_t length = std::size_t(std::min<std::uint64_t>(size_ - at_, std::max<std::size_t>(n, kBlock)));
        return readAt(fd_, offset_ + at_, length, bytes_);
    }
    // The fields from the next byte on, within the bytes held.
    Fields fields() const { return Fields(bytes_, std::size_t(at_ - start_)); }
    std::string text(std::size_t from, std::size_t n) const { return bytes_.substr(std::size_t(at_ - start_) + from, n); }
    void advance(std::size_t n) { at_ += n; }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    const int fd_;
    const std::uint64_t offset_, size_;
    std::uint64_t start_ = 0, at_ = 0;   // where the window starts, and the next byte, in the directory
    std::string bytes_;
};

// Where the central directory is, from the end record (and its ZIP64 form).
std::optional<Directory> locate(int f, std::uint64_t fileSize)
{
    const std::size_t tailSize = std::size_t(std::min<std::uint64_t>(fileSize, kEndSize + kMaxComment + kZip64LocatorSize));
    std::string tail;
    if (tailSize < kEndSize || !readAt(f, fileSize - tailSize, tailSize, tail)) return std::nullopt;
    for (std::size_t at = tailSize - kEndSize + 1; at-- > 0;) {
        Fields end(tail, at);
        if (end.get(4) != kEndSignature) continue;
        end.skip(6);
        Directory d;
        d.entries = end.get(2);
        d.size = end.get(4);
        d.offset = end.get(4);
        const std::uint64_t comment = end.get(2);
        if (at + kEndSize + comment != tailSize) continue;   // a signature inside the comment
        if (d.entries != 0xFFFF && d.size != kMax32 && d.offset != kMax32) return d;
        if (at < kZip64LocatorSize) return std::nullopt;
        Fields locator(tail, at - kZip64LocatorSize);
        if (locator.get(4) != kZip64LocatorSignature) return std::nullopt;
        locator.skip(4);
        const std::uint64_t zip64End = locator.get(8);
        std::string record;
        if (zip64End > fileSize || !readAt(f, zip64End, kZip64EndSize, record)) return std::nullopt;
        Fields end64(record, 0);
        if (end64.get(4) != kZip64EndSignature) return std::nullopt;
        end64.skip(28);
        d.entries = end64.get(8);
        d.size = end64.get(8);
        d.offset = end64.get(8);
        return d;
    }
    return std::nullopt;
}

// The sizes and offset a ZIP64 extra field holds in place of the fields
// that say so, in the order they come there.
void applyZip64(Fields& extra, std::size_t end, Member& m, bool sizeInExtra, bool compressedInExtra, bool offsetInExtra)
{
    while (extra.at() + 4 <= end) {
        const std::uint64_t id = extra.get(2), length = extra.get(2);
        const std::size_t next = extra.at() + std::size_t(length);
        if (id == kZip64Field) {
            if (sizeInExtra) m.size = extra.get(8);
            if (compressedInExtra) m.compressed = extra.get(8);
            if (offsetInExtra) m.offset = extra.get(8);
            return;
        }
        extra.skip(next - extra.at());
    }
}

} // namespace

std::optional<std::vector<Member>> readDirectory(int f)
{
    struct stat st {};
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const auto fileSize = std::uint64_t(st.st_size);
    const auto dir = locate(f, fileSize);
    if (!dir || dir->offset > fileSize || dir->size > fileSize - dir->offset) return std::nullopt;
    // Each entry takes at least its fixed part: a count beyond that is no archive.
    if (dir->entries > dir->size / kEntrySize) return std::nullopt;
    std::vector<Member> members;
    members.reserve(std::size_t(dir->entries));
    // A window of the directory at a time: a long one is never held whole.
    DirectoryWindow window(f, dir->offset, dir->size);
    for (std::uint64_t i = 0; i < dir->entries; ++i) {
        if (!window.holds(kEntrySize)) return std::nullopt;
        Fields entry = window.fields();
        if (entry.get(4) != kEntrySignature) return std::nullopt;
        entry.skip(4);
        Member m;
        m.flags = std::uint16_t(entry.get(2));
        m.method = std::uint16_t(entry.get(2));
        m.dosTime = std::uint16_t(entry.get(2));
        m.dosDate = std::uint16_t(entry.get(2));
        m.crc = std::uint32_t(entry.get(4));
        m.compressed = entry.get(4);
        m.size = entry.get(4);
        const std::size_t nameLength = std::size_t(entry.get(2)), extraLength = std::size_t(entry.get(2)),
                          commentLength = std::size_t(entry.get(2));
        entry.skip(8);
        m.offset = entry.get(4);
        const std::size_t length = kEntrySize + nameLength + extraLength + commentLength;
        if (!entry.whole() || !window.holds(length)) return std::nullopt;
        m.name = window.text(kEntrySize, nameLength);
        Fields extra = window.fields();
        extra.skip(kEntrySize + nameLength);
        const std::size_t extraEnd = extra.at() + extraLength;
        applyZip64(extra, extraEnd, m, m.size == kMax32, m.compressed == kMax32, m.offset == kMax32);
        window.advance(length);
        members.push_back(std::move(m));
    }
    return members;
}

} // namespace zipread
