#include "core/backup/ArchiveCheck.h"

#include "core/backup/BackupCopies.h"
#include "core/backup/StopSignals.h"
#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"
#include "platform/workers/workers.h"
#include "platform/zip/data.h"
#include "platform/zip/directory.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace backup {
namespace {

std::string bytes(std::uint64_t n)
{
    return FormatNumber(std::int64_t(n), ",");
}

constexpr std::uint32_t kNotStaged = UINT32_MAX;

// For each member, the staged file of its name, or kNotStaged: both walked
// once in name order rather than a table of every name.
std::vector<std::uint32_t> stagedOf(const std::vector<zipread::Member>& members, const std::vector<StagedFile>& staged)
{
    const auto compare = [](const std::string& a, const std::string& b) { return dos::compareNoCase(a, b); };
    const auto memberOrder =
        NameOrder(members.size(), [&](std::size_t i) -> const std::string& { return members[i].name; }, compare);
    const auto stagedOrder =
        NameOrder(staged.size(), [&](std::size_t i) -> const std::string& { return staged[i].name; }, compare);
    std::vector<std::uint32_t> of(members.size(), kNotStaged);
    std::size_t k = 0;
    for (const std::uint32_t m : memberOrder) {
        const std::string& name = members[m].name;
        while (k < stagedOrder.size() && dos::compareNoCase(staged[stagedOrder[k]].name, name) < 0) ++k;
        if (k < stagedOrder.size() && staged[stagedOrder[k]].name == name) of[m] = stagedOrder[k];
    }
    return of;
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
    const std::vector<std::uint32_t> of = stagedOf(members, staged);
    std::vector<char> held(staged.size(), 0);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const zipread::Member& m = members[i];
        if (of[i] == kNotStaged) return "it holds " + m.name + ", which was not staged";
        if (held[of[i]]) return "it holds " + m.name + " twice";
        held[of[i]] = 1;
        const StagedFile& file = staged[of[i]];
        if (m.size != std::uint64_t(file.size))
            return "it holds " + m.name + " with " + bytes(m.size) + " bytes instead of " + bytes(file.size);
    }
    for (std::size_t k = 0; k < staged.size(); ++k)
        if (!held[k]) return "it lacks " + staged[k].name;

    const auto crcs = zipread::readMembers(opened->fd(), members, workers::usableProcessors(), StopRequested);
    if (StopRequested()) throw RunStopped();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const zipread::Member& m = members[i];
        if (!crcs[i]) return "its member " + m.name + " does not read back to " + bytes(m.size) + " bytes";
        if (*crcs[i] != staged[of[i]].crc) return "its member " + m.name + " does not hold the bytes staged";
    }
    return {};
}

} // namespace backup
