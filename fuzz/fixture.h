// What every fuzz target shares: a private temporary directory mapped as
// drives, small file helpers, and a reader that takes the fuzzer's bytes
// apart into the pieces a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// Makes a fresh temporary directory, removed again when the process ends,
// points HOME and XDG_CONFIG_HOME into it and returns its host path. Call
// once, from LLVMFuzzerInitialize.
std::string makeWorkDirectory();

// Maps drives ("C=/x;D=/y") and reloads the DOS layer's table.
void mapDrives(const std::string& table);

void writeFile(const std::string& hostPath, std::string_view bytes);
std::string readFile(const std::string& hostPath);
void makeDirectory(const std::string& hostPath);
void makeSymlink(const std::string& target, const std::string& linkPath);
// Removes everything below `hostPath`, keeping the directory itself.
void emptyDirectory(const std::string& hostPath);

// Stops the run with a message that libFuzzer reports as a crash.
[[noreturn]] void fail(const std::string& what);
inline void check(bool ok, const std::string& what)
{
    if (!ok) fail(what);
}

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
    // Up to `n` bytes, fewer at the end.
    std::string take(std::size_t n);
    // A piece whose length is the next byte (0 to `max`).
    std::string piece(std::size_t max = 255) { return take(byte() % (max + 1)); }
    std::string rest() { return take(size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

} // namespace fuzz
