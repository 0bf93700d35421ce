// Temporary names that say whose they are, and directories of one process's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace dos {

// What the layer makes for a moment (files that have no final name yet, the
// directory of one run) is named "~PB<pid>-<tag>", the owner's process id in
// the name, so that a later process can tell which ones a dead owner left.
// True when no process of that id runs any more.
bool ownerEnded(long pid);
// A second name for the file at `path`: a fresh temporary one beside it (a
// hard link, no byte copied), so that the file can be put back after `path`
// has been replaced. DOS error code; `aside` receives its DOS path.
int linkAside(std::string_view path, std::string& aside);
// Device and inode of the file at `path`, {0, 0} when there is none.
std::pair<std::uint64_t, std::uint64_t> fileIdentity(std::string_view path);
// Removes from the directory the temporary files and private directories
// whose owner has ended; a private directory only while no one holds its
// lock. Nothing else is touched, and nothing through a link.
void removeAbandoned(std::string_view dir);

// A directory of this process's own inside `parent`, freshly made under a
// temporary name and locked while the object lives, so that removeAbandoned()
// in another process leaves it alone. Removed with everything in it when the
// object goes.
class PrivateDirectory {
public:
    PrivateDirectory() = default;
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
    // DOS error code; `parent` must exist.
    int create(std::string_view parent);
    // Its DOS path, without a trailing backslash; empty before create().
    const std::string& path() const { return path_; }
    // Removes it now; DOS error code.
    int remove();

private:
    std::string path_, host_;
    int lock_ = -1;
};

} // namespace dos
