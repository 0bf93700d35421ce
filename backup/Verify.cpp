/*
 * Checks a backup by walking the source list again and collecting a Difference for each entry
 * whose copy is absent or does not match. VerifyBackup chooses between a directory and an archive.
 * Both ways drop the entries that lost a name clash, work out where the copy should be from the
 * layout, and report in list order. Directory copies are read in full, while archive members are
 * judged by the size and CRC in the central directory, so no member is unpacked.
 */
#include "backup/Verify.h"

#include "backup/BackupRun.h"
#include "backup/ZipDirectory.h"
#include "platform/dos/dos.h"

#include <zlib.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace backup {
namespace {

constexpr std::int64_t kBlock = 256 * 1024;

// The entries a backup keeps: all of them with folders kept, else the last
// of each name.
std::vector<std::string> kept(const std::vector<std::string>& entries, const Layout& layout)
{
    if (layout.keepFolders) return entries;
    std::map<std::string, std::size_t> last;
    // A later index overwrites an earlier one, so A\X.PAS, B\x.pas, A\Y.PAS gives X.PAS 1 and
    // Y.PAS 2, and the second loop keeps entries 1 and 2 in list order.
    for (std::size_t i = 0; i < entries.size(); ++i) last[dos::upper(dos::fileNamePart(entries[i]))] = i;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (last[dos::upper(dos::fileNamePart(entries[i]))] == i) out.push_back(entries[i]);
    return out;
}

bool sameBytes(const std::string& a, const std::string& b)
{
    dos::File x, y;
    // A file that cannot be opened on either side counts as not the same.
    if (x.open(a, dos::File::Read) != dos::Ok || y.open(b, dos::File::Read) != dos::Ok) return false;
    if (x.sizeWhenOpened() != y.sizeWhenOpened()) return false;
    const auto bx = std::make_unique_for_overwrite<char[]>(kBlock), by = std::make_unique_for_overwrite<char[]>(kBlock);
    for (;;) {
        // Both sides ask for equal blocks, so differing counts mean the files do not match, even
        // if one changed length after the size check.
        const std::int64_t n = x.read(bx.get(), kBlock), m = y.read(by.get(), kBlock);
        if (n < 0 || m < 0 || n != m) return false;
        if (n == 0) return true;
        if (std::memcmp(bx.get(), by.get(), std::size_t(n)) != 0) return false;
    }
}

struct Sum {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

std::optional<Sum> sumOf(const std::string& file)
{
    dos::File f;
    if (f.open(file, dos::File::Read) != dos::Ok) return std::nullopt;
    const auto buf = std::make_unique_for_overwrite<char[]>(kBlock);
    Sum sum;
    // This gives zlib's starting value, so an empty file ends with size 0 and CRC 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::int64_t n; (n = f.read(buf.get(), kBlock)) > 0;) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.get()), uInt(n));
        sum.size += std::uint64_t(n);
    }
    // The loop stops alike at the end of the file and on a failed read; without this check the sum
    // of a partly read file would pass as complete.
    if (f.lastError() != dos::Ok) return std::nullopt;
    sum.crc = std::uint32_t(crc);
    return sum;
}

} // namespace

std::vector<Difference> VerifyDirectory(const std::vector<std::string>& entries, const std::string& directory,
                                        const Layout& layout)
{
    const std::string common = layout.keepFolders ? CommonFolder(entries) : std::string();
    std::vector<Difference> out;
    for (const std::string& entry : kept(entries, layout)) {
        const std::string copy =
            layout.keepFolders ? KeptDestination(directory, entry, common) : DestinationName(directory, entry);
        if (!dos::fileExists(copy)) out.push_back({Difference::Missing, entry, copy});
        else if (!sameBytes(entry, copy)) out.push_back({Difference::Different, entry, copy});
    }
    return out;
}

std::vector<Difference> VerifyArchive(const std::vector<std::string>& entries, const std::string& archive,
                                      const Layout& layout)
{
    const auto members = ReadZipDirectory(archive);
    if (!members) throw std::runtime_error("Cannot read " + archive + " as a ZIP archive");
    // Members are found without regard to case, as the staged names were.
    std::map<std::string, const ZipMember*> byName;
    // The pointers refer into members, which must stay unchanged while byName is used. Of names
    // equal but for case, emplace keeps the first.
    for (const ZipMember& m : *members) byName.emplace(dos::lower(m.name), &m);
    const std::string common = layout.keepFolders ? CommonFolder(entries) : std::string();
    std::vector<Difference> out;
    for (const std::string& entry : kept(entries, layout)) {
        const std::string name = layout.keepFolders ? KeptPath(entry, common, '/') : dos::fileNamePart(entry);
        const auto it = byName.find(dos::lower(name));
        if (it == byName.end()) {
            out.push_back({Difference::Missing, entry, name});
            continue;
        }
        const auto sum = sumOf(entry);
        // The empty case is tested first, so an unreadable source is reported as Different and sum
        // is not dereferenced.
        if (!sum || sum->size != it->second->size || sum->crc != it->second->crc)
            out.push_back({Difference::Different, entry, it->second->name});
    }
    return out;
}

std::vector<Difference> VerifyBackup(const std::vector<std::string>& entries, const std::string& backup,
                                     const Layout& layout)
{
    // Whatever is not a directory is read as an archive, so a backup that cannot be opened ends in
    // an exception, not in a list of Missing entries.
    return dos::directoryExists(backup) ? VerifyDirectory(entries, backup, layout) : VerifyArchive(entries, backup, layout);
}

} // namespace backup
