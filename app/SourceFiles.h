// Source files read whole: the project file on the caller's thread, its
// failures raised, and the many sources of a complete list on several
// threads at once, which is where building that list spends its time.
#pragma once

#include "app/PascalSource.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The bytes of the file. `opened` runs once it is open, before the first
// read. Throws EFOpenError or EFReadError naming the file, which is closed.
std::string ReadSourceText(const std::string& path, const std::function<void()>& opened = {});

struct SourceToRead {
    std::string path;            // a DOS path
    bool startsInUses = false;   // see ReadPascalSource
};
// What each source says, in the order given; nothing for one that cannot be
// read. The paths are looked up on the caller's thread.
std::vector<std::optional<SourceFacts>> ReadSources(const std::vector<SourceToRead>& sources);
