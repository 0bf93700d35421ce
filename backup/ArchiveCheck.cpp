#include "backup/ArchiveCheck.h"

#include "backup/StopSignals.h"
#include "components/Helpers.h"
#include "platform/dos/dos.h"
#include "platform/zip/data.h"
#include "platform/zip/directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <unordered_map>

namespace backup {
namespace {

std::string bytes(std::uint64_t n)
{
    return FormatNumber(std::int64_t(n), ",");
}

} // namespace

OpenArchive::OpenArchive(std::string_view archive)
    : fd_(::open(dos::locate(archive).host.c_str(), O_RDONLY | O_CLOEXEC))
{
}

OpenArchive::~OpenArchive()
{
    if (fd_ >= 0) ::close(fd_);
}

std::string ArchiveProblem(std::string_view archive, const std::vector<StagedFile>& staged)
{
    const OpenArchive file(archive);
    const auto members = file.fd() >= 0 ? zipread::readDirectory(file.fd()) : std::nullopt;
    if (!members) return "it cannot be read as a ZIP archive";
    std::unordered_map<std::string, const StagedFile*> expected;
    for (const StagedFile& f : staged) expected.emplace(f.name, &f);
    std::unordered_map<std::string, int> seen;
    for (const zipread::Member& m : *members) {
        const auto it = expected.find(m.name);
        if (it == expected.end()) return "it holds " + m.name + ", which was not staged";
        if (++seen[m.name] > 1) return "it holds " + m.name + " twice";
        if (m.size != std::uint64_t(it->second->size))
            return "it holds " + m.name + " with " + bytes(m.size) + " bytes instead of " + bytes(it->second->size);
    }
    for (const StagedFile& f : staged)
        if (!seen.contains(f.name)) return "it lacks " + f.name;

    const auto crcs = zipread::readMembers(file.fd(), *members, dos::usableProcessors(), StopRequested);
    if (StopRequested()) throw RunStopped();
    for (std::size_t i = 0; i < members->size(); ++i) {
        const zipread::Member& m = (*members)[i];
        if (!crcs[i]) return "its member " + m.name + " does not read back to " + bytes(m.size) + " bytes";
        if (*crcs[i] != expected[m.name]->crc) return "its member " + m.name + " does not hold the bytes staged";
    }
    return {};
}

} // namespace backup
