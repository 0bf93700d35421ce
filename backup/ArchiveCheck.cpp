/*
 * Compares a finished ZIP's directory with the staged files, and guards the earlier archive
 * meanwhile. A KeptArchive has to be built before the archiver runs, since it notes the identity
 * of the file then there and gives it a second name. Afterwards accept() drops that name, while
 * reject() undoes a renewed archive. Clearing up after dead archivers is separate and goes by file
 * names alone.
 */
#include "backup/ArchiveCheck.h"

#include "backup/ZipDirectory.h"
#include "components/Helpers.h"
#include "platform/dos/dos.h"

#include <charconv>
#include <map>

namespace backup {

std::string ArchiveProblem(std::string_view archive, const std::vector<StagedFile>& staged)
{
    const auto members = ReadZipDirectory(archive);
    if (!members) return "it cannot be read as a ZIP archive";
    std::map<std::string, std::int64_t> expected;
    for (const StagedFile& f : staged) expected.emplace(f.name, f.size);
    std::map<std::string, int> seen;
    for (const ZipMember& m : *members) {
        const auto it = expected.find(m.name);
        if (it == expected.end()) return "it holds " + m.name + ", which was not staged";
        if (++seen[m.name] > 1) return "it holds " + m.name + " twice";
        if (m.size != std::uint64_t(it->second))
            return "it holds " + m.name + " with " + FormatNumber(std::int64_t(m.size), ",") + " bytes instead of "
                   + FormatNumber(it->second, ",");
    }
    // Every member met so far was expected and came once, so only absent names are left to find.
    for (const auto& [name, size] : expected)
        if (!seen.contains(name)) return "it lacks " + name;
    return {};
}

KeptArchive::KeptArchive(std::string archive) : archive_(std::move(archive))
{
    before_ = dos::fileIdentity(archive_);
    // Where no second name can be made (a file system without links), the
    // archiver's own rule still holds: it replaces the archive only with a
    // complete one.
    if (before_.second != 0 && dos::linkAside(archive_, aside_) != dos::Ok) aside_.clear();
}

KeptArchive::~KeptArchive()
{
    if (!settled_) reject();
}

bool KeptArchive::renewed() const
{
    const auto now = dos::fileIdentity(archive_);
    // A second part of 0 stands for no file under that name, which is not a renewal.
    return now.second != 0 && now != before_;
}

void KeptArchive::accept()
{
    settled_ = true;
    if (!aside_.empty()) dos::removeFile(aside_);
    aside_.clear();
}

void KeptArchive::reject()
{
    settled_ = true;
    // A successful rename uses up the second name, so aside_ is emptied and the removal below is
    // passed over.
    if (renewed()) {
        if (aside_.empty()) dos::removeFile(archive_);   // nothing to put back: no archive rather than a bad one
        else if (dos::renameFile(aside_, archive_) == dos::Ok) aside_.clear();
    }
    if (!aside_.empty()) dos::removeFile(aside_);
    aside_.clear();
}

void RemoveAbandonedArchiverFiles(std::string_view archive)
{
    const std::string dir = dos::directoryPart(dos::expand(archive));
    dos::removeAbandoned(dir);
    const std::string name = dos::fileNamePart(archive);
    for (const dos::SearchRec& r : dos::findAll(dir + name + ".*.tmp", dos::faHidden | dos::faReadOnly)) {
        // NAME.ZIP.<pid>.tmp, the spelling of the name aside.
        const std::string_view digits = std::string_view(r.name).substr(name.size() + 1, r.name.size() - name.size() - 5);
        long pid = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        // The whole middle part must be a number: "12x" parses as 12 but stops short of the end,
        // so that file stays.
        if (ec == std::errc() && end == digits.data() + digits.size() && dos::ownerEnded(pid))
            dos::removeFile(dir + r.name);
    }
}

} // namespace backup
