#include "core/backup/BackupCopies.h"

#include "platform/dos/dos.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace backup {
namespace {

constexpr std::int64_t kBlock = 256 * 1024;

} // namespace

bool SameBytes(const std::string& file, const dos::Located& other)
{
    dos::File x, y;
    if (x.open(file, dos::File::Read) != dos::Ok || y.open(other, dos::File::Read) != dos::Ok) return false;
    if (x.sizeWhenOpened() != y.sizeWhenOpened()) return false;
    const auto bx = std::make_unique_for_overwrite<char[]>(kBlock), by = std::make_unique_for_overwrite<char[]>(kBlock);
    for (;;) {
        const std::int64_t n = x.read(bx.get(), kBlock), m = y.read(by.get(), kBlock);
        if (n < 0 || m < 0 || n != m) return false;
        if (n == 0) return true;
        if (std::memcmp(bx.get(), by.get(), std::size_t(n)) != 0) return false;
    }
}

std::optional<FileSum> SumOf(const std::string& file)
{
    dos::File f;
    if (f.open(file, dos::File::Read) != dos::Ok) return std::nullopt;
    const auto buf = std::make_unique_for_overwrite<char[]>(kBlock);
    FileSum sum;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::int64_t n; (n = f.read(buf.get(), kBlock)) > 0;) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.get()), uInt(n));
        sum.size += std::uint64_t(n);
    }
    if (f.lastError() != dos::Ok) return std::nullopt;
    sum.crc = std::uint32_t(crc);
    return sum;
}

OpenArchive::OpenArchive(const std::string& archive)
    : fd_(::open(dos::locate(archive).host.c_str(), O_RDONLY | O_CLOEXEC))
{
    auto members = fd_ >= 0 ? zipread::readDirectory(fd_) : std::nullopt;
    if (!members) {
        if (fd_ >= 0) ::close(fd_);
        throw std::runtime_error("Cannot read " + archive + " as a ZIP archive");
    }
    members_ = std::move(*members);
}

OpenArchive::~OpenArchive()
{
    ::close(fd_);
}

ArchiveMembers::ArchiveMembers(const std::string& archive) : OpenArchive(archive)
{
    for (std::size_t i = 0; i < all().size(); ++i) {
        byName_.emplace(all()[i].name, i);
        byFolded_.emplace(dos::lower(all()[i].name), i);
    }
}

const zipread::Member* ArchiveMembers::find(const std::string& name) const
{
    auto it = byName_.find(name);
    if (it == byName_.end() && (it = byFolded_.find(dos::lower(name))) == byFolded_.end()) return nullptr;
    return &all()[it->second];
}

} // namespace backup
