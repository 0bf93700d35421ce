#include "core/backup/Verify.h"

#include "core/backup/ArchiveCheck.h"
#include "core/backup/BackupRun.h"
#include "platform/dos/dos.h"
#include "platform/workers/workers.h"
#include "platform/zip/data.h"
#include "platform/zip/directory.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace backup {
namespace {

constexpr std::int64_t kBlock = 256 * 1024;

bool sameBytes(const std::string& a, const dos::Located& b)
{
    dos::File x, y;
    if (x.open(a, dos::File::Read) != dos::Ok || y.open(b, dos::File::Read) != dos::Ok) return false;
    if (x.sizeWhenOpened() != y.sizeWhenOpened()) return false;
    const auto bx = std::make_unique_for_overwrite<char[]>(kBlock), by = std::make_unique_for_overwrite<char[]>(kBlock);
    for (;;) {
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
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::int64_t n; (n = f.read(buf.get(), kBlock)) > 0;) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.get()), uInt(n));
        sum.size += std::uint64_t(n);
    }
    if (f.lastError() != dos::Ok) return std::nullopt;
    sum.crc = std::uint32_t(crc);
    return sum;
}

} // namespace

std::vector<Difference> VerifyDirectory(const std::vector<std::string>& entries, const std::string& directory,
                                        const Layout& layout)
{
    const std::vector<std::string> kept = BackedUpEntries(entries, BackupClashes(entries, directory, layout, false));
    const Landings landings(directory, kept, layout);
    std::vector<Difference> out;
    for (const std::string& entry : kept) {
        const Landing l = landings.of(entry);
        const dos::Located copy = layout.keepFolders ? l.at : dos::locate(l.name);
        if (landings.there(l) != Landings::File) out.push_back({Difference::Missing, entry, l.name});
        else if (!sameBytes(entry, copy)) out.push_back({Difference::Different, entry, l.name});
    }
    return out;
}

std::vector<Difference> VerifyArchive(const std::vector<std::string>& entries, const std::string& archive,
                                      const Layout& layout)
{
    const OpenArchive file(archive);
    const auto members = file.fd() >= 0 ? zipread::readDirectory(file.fd()) : std::nullopt;
    if (!members) throw std::runtime_error("Cannot read " + archive + " as a ZIP archive");
    const auto crcs = zipread::readMembers(file.fd(), *members, workers::usableProcessors());
    // Members keep their case; one that only case tells from the name is
    // found too, from an archive made where names fold.
    std::map<std::string, std::size_t> byName, byFolded;
    for (std::size_t i = 0; i < members->size(); ++i) {
        byName.emplace((*members)[i].name, i);
        byFolded.emplace(dos::lower((*members)[i].name), i);
    }
    const std::vector<std::string> kept = BackedUpEntries(entries, BackupClashes(entries, archive, layout, true));
    const std::string common = layout.keepFolders ? CommonFolder(kept) : std::string();
    std::vector<Difference> out;
    for (const std::string& entry : kept) {
        const std::string name = layout.keepFolders ? KeptPath(entry, common, '/') : dos::fileNamePart(entry);
        auto it = byName.find(name);
        if (it == byName.end() && (it = byFolded.find(dos::lower(name))) == byFolded.end()) {
            out.push_back({Difference::Missing, entry, name});
            continue;
        }
        const zipread::Member& m = (*members)[it->second];
        const auto& crc = crcs[it->second];
        if (!crc || *crc != m.crc) {
            out.push_back({Difference::Damaged, entry, m.name});
            continue;
        }
        const auto sum = sumOf(entry);
        if (!sum || sum->size != m.size || sum->crc != *crc) out.push_back({Difference::Different, entry, m.name});
    }
    return out;
}

std::vector<Difference> VerifyBackup(const std::vector<std::string>& entries, const std::string& backup,
                                     const Layout& layout)
{
    return dos::directoryExists(backup) ? VerifyDirectory(entries, backup, layout) : VerifyArchive(entries, backup, layout);
}

std::string DifferenceLabel(Difference::Kind kind)
{
    switch (kind) {
    case Difference::Missing: return "Missing:   ";
    case Difference::Damaged: return "Damaged:   ";
    case Difference::Different: break;
    }
    return "Different: ";
}

std::string VerifySummary(const std::vector<Difference>& differences, const std::string& backup)
{
    if (differences.empty()) return "The backup " + backup + " holds every file of the list as it is now.";
    const bool damaged = std::any_of(differences.begin(), differences.end(),
                                     [](const Difference& d) { return d.kind == Difference::Damaged; });
    return std::to_string(differences.size()) + (differences.size() == 1 ? " file is" : " files are")
           + " missing from the backup " + backup + (damaged ? ", different there or damaged." : " or different there.");
}

} // namespace backup
