#include "core/backup/Verify.h"

#include "core/backup/BackupCopies.h"
#include "core/backup/BackupRun.h"
#include "platform/dos/dos.h"
#include "platform/workers/workers.h"
#include "platform/zip/data.h"

#include <algorithm>

namespace backup {

std::vector<Difference> VerifyDirectory(const std::vector<std::string>& entries, const std::string& directory,
                                        const Layout& layout)
{
    const TakenEntries taken(entries, directory, layout, false);
    const std::vector<std::string>& kept = taken.files();
    const Landings landings(directory, kept, layout);
    std::vector<Difference> out;
    for (const std::string& entry : kept) {
        const Landing l = landings.of(entry);
        const dos::Located copy = layout.keepFolders ? l.at : dos::locate(l.name);
        if (landings.there(l) != Landings::File) out.push_back({Difference::Missing, entry, l.name});
        else if (!SameBytes(entry, copy)) out.push_back({Difference::Different, entry, l.name});
    }
    return out;
}

std::vector<Difference> VerifyArchive(const std::vector<std::string>& entries, const std::string& archive,
                                      const Layout& layout)
{
    const ArchiveMembers members(archive);
    const auto crcs = zipread::readMembers(members.fd(), members.all(), workers::usableProcessors());
    const TakenEntries taken(entries, archive, layout, true);
    const std::vector<std::string>& kept = taken.files();
    const std::string common = layout.keepFolders ? CommonFolder(kept) : std::string();
    std::vector<Difference> out;
    for (const std::string& entry : kept) {
        const std::string name = layout.keepFolders ? KeptPath(entry, common, '/') : dos::fileNamePart(entry);
        const zipread::Member* found = members.find(name);
        if (!found) {
            out.push_back({Difference::Missing, entry, name});
            continue;
        }
        const zipread::Member& m = *found;
        const auto& crc = crcs[members.indexOf(m)];
        if (!crc || *crc != m.crc) {
            out.push_back({Difference::Damaged, entry, m.name});
            continue;
        }
        const auto sum = SumOf(entry);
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
