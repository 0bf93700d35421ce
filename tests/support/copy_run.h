// The copy run as the backup job starts it: flat, on the files it takes of
// the list (each once, of files one name holds the last).
#pragma once

#include "core/backup/BackupRun.h"

#include <string>
#include <vector>

inline void copyListed(const std::vector<std::string>& listed, const std::string& directory, bool overwrite,
                       const backup::CopyRunHooks& hooks, backup::CopyRunResult& result)
{
    backup::RunCopy(backup::TakenEntries(listed, directory, {}, false), directory, overwrite, hooks, result);
}

inline backup::CopyRunResult copyListed(const std::vector<std::string>& listed, const std::string& directory,
                                        bool overwrite, const backup::CopyRunHooks& hooks)
{
    backup::CopyRunResult result;
    copyListed(listed, directory, overwrite, hooks, result);
    return result;
}
