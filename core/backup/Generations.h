// Dated backups: each run into a name of its own, PROJECT-YYYYMMDD-HHMMSS
// (a folder for a copy run, with ".ZIP" for an archive), so that earlier
// ones stay; a copy folder ends with a manifest of what the run wrote, its
// proof that it is this program's own. What is pruned, listed or taken as
// the newest is only what is provably a dated backup of the project.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backup {

// The manifest's name in a dated copy folder, written last.
inline constexpr std::string_view kManifestName = "~PELBURY.MNF";

// YYYYMMDD-HHMMSS of a moment, in local time.
std::string DatedStamp(std::time_t when);
// PROJECT-YYYYMMDD-HHMMSS: the project file's name without its extension,
// in capitals, and the stamp.
std::string DatedName(std::string_view projectFile, std::string_view stamp);

// A dated name for a run starting now in `directory` that no folder or
// archive there has yet: should one have it (a run in the same second), the
// next second's.
std::string FreeDatedName(const std::string& directory, std::string_view projectFile);

// Writes the manifest of a dated copy folder the run made and filled: every
// file below it, with its size. Raises EFCreateError when it cannot be written.
void WriteManifest(const std::string& folder, bool keepFolders);

struct DatedBackup {
    std::string name;    // as in the directory
    std::string path;    // its DOS path
    std::string stamp;   // YYYYMMDD-HHMMSS
    bool archive = false;
    bool keepFolders = false;   // a copy folder's, as its manifest says
    std::size_t files = 0;
    std::int64_t bytes = 0;
};
// The dated backups of the project in `directory`, newest first: names of
// exactly the pattern, a folder only with its manifest, an archive only
// when it reads as one.
std::vector<DatedBackup> DatedBackups(const std::string& directory, std::string_view projectFile);

// What pruning did.
struct Pruning {
    std::vector<std::string> removed;   // DOS paths of the dated backups removed
    std::vector<std::string> kept;      // why one beyond the newest stays (files this program did not write)
};
// Removes the dated backups of the project in `directory` beyond the
// `keep` newest, never `own` (the run's name). Of a folder only the files
// its manifest names, as the manifest sized them, and the folders that are
// then empty; the folder stays when anything else is in it.
Pruning PruneDated(const std::string& directory, std::string_view projectFile, std::size_t keep, std::string_view own);

// The backup to take for `backup`: itself, or, when it is a directory that
// holds none of the entries directly (flat or in their folders) but dated
// backups of the project, the newest of those.
std::string BackupToTake(const std::vector<std::string>& entries, std::string_view projectFile,
                         const std::string& backup);

} // namespace backup
