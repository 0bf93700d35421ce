#include "core/backup/ArchiveCheck.h"

#include "core/backup/BackupCopies.h"
#include "core/backup/StopSignals.h"
#include "core/helpers/Helpers.h"
#include "platform/workers/workers.h"
#include "platform/zip/data.h"
#include "platform/zip/directory.h"

#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace backup {
namespace {

std::string bytes(std::uint64_t n)
{
    return FormatNumber(std::int64_t(n), ",");
}

} // namespace

std::string ArchiveProblem(std::string_view archive, const std::vector<StagedFile>& staged)
{
    std::optional<OpenArchive> opened;
    try {
        opened.emplace(std::string(archive));
    } catch (const std::runtime_error&) {
        return "it cannot be read as a ZIP archive";
    }
    const std::vector<zipread::Member>& members = opened->all();
    // Each staged name, and the member that holds it once found.
    std::unordered_map<std::string_view, std::pair<const StagedFile*, const zipread::Member*>> expected;
    expected.reserve(staged.size());
    for (const StagedFile& f : staged) expected.emplace(f.name, std::pair{&f, nullptr});
    for (const zipread::Member& m : members) {
        const auto it = expected.find(m.name);
        if (it == expected.end()) return "it holds " + m.name + ", which was not staged";
        auto& [file, member] = it->second;
        if (member) return "it holds " + m.name + " twice";
        member = &m;
        if (m.size != std::uint64_t(file->size))
            return "it holds " + m.name + " with " + bytes(m.size) + " bytes instead of " + bytes(file->size);
    }
    for (const StagedFile& f : staged)
        if (!expected.at(f.name).second) return "it lacks " + f.name;

    const auto crcs = zipread::readMembers(opened->fd(), members, workers::usableProcessors(), StopRequested);
    if (StopRequested()) throw RunStopped();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const zipread::Member& m = members[i];
        if (!crcs[i]) return "its member " + m.name + " does not read back to " + bytes(m.size) + " bytes";
        if (*crcs[i] != expected.at(m.name).first->crc) return "its member " + m.name + " does not hold the bytes staged";
    }
    return {};
}

} // namespace backup
