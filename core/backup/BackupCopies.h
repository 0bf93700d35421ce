// How a backup's copies are found and compared: a file against its copy in
// a backup directory, and the members of a backup archive by name. Verify
// and restore find them alike.
#pragma once

#include "platform/dos/resolution.h"
#include "platform/zip/directory.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace backup {

// Two files hold the same bytes (false when either cannot be read).
bool SameBytes(const std::string& file, const dos::Located& other);

// A file's size and CRC-32, nothing when it cannot be read.
struct FileSum {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};
std::optional<FileSum> SumOf(const std::string& file);

// A ZIP archive at a DOS path open for reading, with the members its
// central directory lists; closed with the object. Throws
// std::runtime_error naming an archive that cannot be read as one.
class OpenArchive {
public:
    explicit OpenArchive(const std::string& archive);
    ~OpenArchive();
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    int fd() const { return fd_; }
    const std::vector<zipread::Member>& all() const { return members_; }

private:
    int fd_;
    std::vector<zipread::Member> members_;
};

// The same, its members found by name.
class ArchiveMembers : public OpenArchive {
public:
    explicit ArchiveMembers(const std::string& archive);
    // The member of that name; members keep their case, and one that only
    // case tells from the name is found too, from an archive made where
    // names fold.
    const zipread::Member* find(const std::string& name) const;
    std::size_t indexOf(const zipread::Member& m) const { return std::size_t(&m - all().data()); }

private:
    std::map<std::string, std::size_t> byName_, byFolded_;
};

} // namespace backup
