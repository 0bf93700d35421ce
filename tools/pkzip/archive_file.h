// The file an archive is written into: a file of our own with no name until
// it is complete (where the host allows; else the temporary name from the
// start), written in large blocks with write-back to the disk started as it
// fills, so that the fsync before it takes its name has little left to wait
// for. And the temporary name that a signal removes before it ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pkzip {

class ArchiveFile {
public:
    // Creates the file that will be named `path`; failures (thrown as
    // Failure) name `shown`.
    ArchiveFile(std::string path, std::string shown);
    // An archive not committed is gone.
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Where the next byte goes.
    std::uint64_t offset() const { return base_ + len_; }
    void write(std::string_view bytes);
    void write(const unsigned char* data, std::size_t n);
    // Writes again bytes already written from `at` on.
    void rewrite(std::uint64_t at, std::string_view bytes);
    // Flushes, syncs to the disk and gives the file its name.
    void commit();

private:
    void flush();
    [[noreturn]] void fail(int err) const;

    const std::string path_, shown_;
    int fd_ = -1;
    bool unnamed_ = false;
    std::unique_ptr<unsigned char[]> buf_;
    std::uint64_t base_ = 0;   // file offset of buf_[0]
    std::size_t len_ = 0;      // filled part of buf_
};

// From here on SIGINT, SIGTERM and SIGHUP remove the archive being written
// under the temporary name `path` before they end the run.
void guardTemporary(const std::string& path);
// Removes the archive under the temporary name, if it took that name.
void removeTemporary();
// The temporary name is gone (renamed or removed): nothing for a signal to
// remove.
void forgetTemporary();

} // namespace pkzip
