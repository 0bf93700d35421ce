#include "backup/BackupRun.h"

#include "components/Helpers.h"
#include "components/bounded.h"
#include "platform/dos/dos.h"
#include "resources/strings.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace backup {

namespace {

std::string quotedIfBlank(std::string_view part)
{
    if (part.find(' ') == std::string_view::npos) return std::string(part);
    return "\"" + std::string(part) + "\"";
}

} // namespace

std::string DestinationName(std::string_view directory, std::string_view entry)
{
    return dos::upper(AddBackslash(directory) + dos::fileNamePart(entry));
}

bool LandsDirectlyInDirectory(std::string_view name)
{
    const std::string part = dos::fileNamePart(name);
    return !part.empty() && part != "." && part != ".." && name.size() <= kPathCapacity;
}

std::int64_t TotalSize(const std::vector<std::string>& entries)
{
    return TotalSizeByName(entries);
}

std::int64_t DriveFree(char letter)
{
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return -1;
    return dos::diskFree(letter - 'A' + 1);
}

int MeterValue(std::size_t copiedBefore, std::size_t count)
{
    if (count == 0) return 0;
    if (count <= 100) return static_cast<int>((100 / count) * (copiedBefore + 1));
    return static_cast<int>((copiedBefore + 1) * 100 / count);
}

CopyRunResult RunCopy(const std::vector<std::string>& entries, const std::string& directory, bool overwrite,
                      const CopyRunHooks& hooks)
{
    CopyRunResult result;
    // The directories are looked at as they were when the run began; the
    // files the run makes join the cache as they are made. A destination
    // made by someone else since is still found: a new file is created only
    // where no file is, and the question is asked when one turned up.
    dos::ReadBatch batch;
    const auto mayReplace = [&](const std::string& destination) {
        const bool yes = hooks.overwrite && hooks.overwrite(destination);
        if (yes) batch.recheck();   // the question waited for the user
        else result.skipped.push_back(destination);
        return yes;
    };
    for (const std::string& source : entries) {
        const std::string destination = DestinationName(directory, source);
        if (hooks.showing) hooks.showing(MeterValue(result.copied, entries.size()), source, destination);
        bool fresh = false;   // no file of that name was there
        if (!overwrite) {
            const auto existing = dos::stat(destination);
            if (existing && !(existing->attr & dos::faDirectory) && !mayReplace(destination)) continue;
            fresh = !existing;
        }
        if (hooks.aborted && hooks.aborted()) {
            result.aborted = true;
            return result;
        }
        if (!LandsDirectlyInDirectory(destination)) throw EFCreateError("Cannot create file " + destination);
        if (fresh && !CopyFileIfNew(source, destination)) {
            batch.recheck();   // a file of that name turned up meanwhile
            if (!mayReplace(destination)) continue;
            fresh = false;
        }
        if (!fresh) CopyFile(source, destination);
        ++result.copied;
    }
    return result;
}

std::string ArchiveName(std::string_view projectFile)
{
    const std::string name = dos::fileNamePart(projectFile);
    const std::size_t dot = name.rfind('.');
    return cut((dot == std::string::npos ? name : name.substr(0, dot)) + ".zip", kPathCapacity);
}

std::string ArchivePath(std::string_view directory, std::string_view archiveName)
{
    return AddBackslash(directory) + dos::upper(archiveName);
}

std::string ZipConfirmation(std::string_view directory, std::string_view archiveName)
{
    return LoadStr(1091) + "\n\r\n\r" + dos::upper(AddBackslash(directory) + std::string(archiveName));
}

std::string StagingDirectory(std::string_view programDir)
{
    const std::string beside = std::string(programDir) + "\\temp";
    // An installed program's directory belongs to root: stage in the user's
    // cache directory instead, which the archiver reaches the same way.
    const std::string host = dos::toHost(dos::directoryExists(beside) ? beside : std::string(programDir));
    if (host.empty() || ::access(host.c_str(), F_OK) != 0 || ::access(host.c_str(), W_OK | X_OK) == 0)
        return beside;
    return UserStagingDirectory();
}

std::string UserStagingDirectory()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base = cache && *cache == '/' ? cache : std::string(home ? home : "/tmp") + "/.cache";
    return RemoveBackslash(dos::fromHost(base + "/pelbury/temp"));
}

std::string StagedName(std::string_view programDir, std::string_view entry)
{
    return StagingDirectory(programDir) + "\\" + dos::fileNamePart(entry);
}

bool ArchiverPresent(std::string_view programDir)
{
    const std::string p(programDir);
    return dos::fileExists(p + "\\PKZ.BAT") && dos::fileExists(p + "\\PKZIP.EXE");
}

void EnsureStagingDirectory(std::string_view programDir)
{
    const std::string staging = StagingDirectory(programDir);
    if (dos::directoryExists(staging)) return;
    if (staging == UserStagingDirectory()) {
        std::error_code ec;
        std::filesystem::create_directories(dos::toHost(staging), ec);
        if (ec) throw std::runtime_error("Cannot create directory " + staging + ": " + ec.message());
        return;
    }
    const std::string dir = std::string(programDir) + "\\Temp";
    if (const int rc = dos::makeDirectory(dir); rc != dos::Ok)
        throw std::runtime_error("Cannot create directory " + dir + ": " + dos::errorMessage(rc));
}

void StageFiles(const std::vector<std::string>& entries, std::string_view programDir)
{
    for (const std::string& entry : entries) {
        const std::string staged = StagedName(programDir, entry);
        if (!LandsDirectlyInDirectory(staged)) throw EFCreateError("Cannot create file " + staged);
        CopyFile(entry, staged);
    }
}

std::string ZipCommandLine(std::string_view programDir, std::string_view compression, std::string_view archivePath)
{
    const std::string p(programDir);
    return quotedIfBlank(p + "\\PKZ.BAT") + " -m " + std::string(compression) + " " + quotedIfBlank(archivePath)
           + " " + quotedIfBlank(StagingDirectory(p) + "\\*.*");
}

ArchiveStamp StampOf(std::string_view archivePath)
{
    std::error_code ec;
    const auto when = std::filesystem::last_write_time(dos::toHost(archivePath), ec);
    if (ec) return {};
    return {when};
}

bool Renewed(const ArchiveStamp& before, std::string_view archivePath)
{
    const ArchiveStamp after = StampOf(archivePath);
    return after.written && (!before.written || *after.written != *before.written);
}

} // namespace backup
