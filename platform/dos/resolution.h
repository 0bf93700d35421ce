// Resolution: a DOS path found on the host, each component without regard
// to case, through the cached directory listings.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// Host path for a DOS path (expanded first), each existing component found
// without regard to case (exact name first, then the first match in name order);
// components that do not exist keep their spelling. Empty when the drive is not
// mapped or the path holds a NUL (which no host name can); every operation on
// such a path fails as on an unmapped drive.
std::string toHost(std::string_view dosPath);
// A DOS path looked up once, so that a file can be opened by it on another
// thread: the layer's lookups (every function that takes a DOS path)
// belong to one thread, file handles to any.
struct Located {
    bool mapped = false;         // the drive is in the table
    std::string host;
    bool exists = false;         // every component was found
    bool parentExists = false;   // every component but the last was found
};
// With `spelledLast`, a last component that no cached listing answers for
// keeps its spelling and counts as found, for a caller that opens it anyway
// (File::open) and looks it up only when that finds nothing.
Located locate(std::string_view path, bool spelledLast = false);
// The path expanded, on the drive it names, each component that exists
// spelled as the host spells it and the rest as written.
std::string spelledPath(std::string_view path);

// Lookups made while one lives take the directories as they were when it
// began, with one check for reported changes instead of one per call. For a
// run of reads made without pause; recheck() after anything that may have
// waited (on the user, say). The only changes to make through this layer
// inside are new files and directories this thread makes (a File committed
// as new, makeDirectories), which lookups then find.
class ReadBatch {
public:
    ReadBatch();
    ~ReadBatch();
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;
    void recheck();
};

} // namespace dos
