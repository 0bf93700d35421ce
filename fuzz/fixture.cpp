/*
 * Sets up a private host directory for a fuzz target, fills and empties it, cuts the input into
 * pieces and stops the process on a failed check. makeWorkDirectory comes first, as the exit
 * handler and the environment depend on the path it stores. Setup and write errors go to fail,
 * which aborts; abort skips exit handlers, so the directory stays behind after a failure.
 */
#include "fixture.h"

#include "platform/dos/dos.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fuzz {
namespace {

std::string& workDirectory()
{
    static std::string dir;
    return dir;
}

void removeWorkDirectory()
{
    std::error_code ec;
    if (!workDirectory().empty()) std::filesystem::remove_all(workDirectory(), ec);
}

} // namespace

std::string makeWorkDirectory()
{
    // In memory where there is such a file system: saving syncs every file.
    std::string tmpl = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/pelbury-fuzz-XXXXXX"
                                                                 : "/tmp/pelbury-fuzz-XXXXXX";
    // mkdtemp fills in the X characters in place, so dir points into tmpl and is copied before
    // tmpl goes away.
    const char* dir = ::mkdtemp(tmpl.data());
    if (!dir) fail("cannot make a temporary directory");
    workDirectory() = dir;
    // Registered after workDirectory() has built its string: exit works in reverse order, so the
    // handler runs before the string is destroyed.
    std::atexit(removeWorkDirectory);
    ::setenv("HOME", dir, 1);
    ::setenv("XDG_CONFIG_HOME", dir, 1);
    return dir;
}

void mapDrives(const std::string& table)
{
    ::setenv("PELBURY_DRIVES", table.c_str(), 1);
    dos::reloadDrives();
}

void writeFile(const std::string& hostPath, std::string_view bytes)
{
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) fail("cannot write " + hostPath);
}

std::string readFile(const std::string& hostPath)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(hostPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void makeDirectory(const std::string& hostPath)
{
    std::error_code ec;
    std::filesystem::create_directories(hostPath, ec);
    if (ec) fail("cannot make " + hostPath);
}

void makeSymlink(const std::string& target, const std::string& linkPath)
{
    if (::symlink(target.c_str(), linkPath.c_str()) != 0) fail("cannot link " + linkPath);
}

void emptyDirectory(const std::string& hostPath)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(hostPath, ec)) std::filesystem::remove_all(e.path(), ec);
}

void fail(const std::string& what)
{
    // Bytes that are not printable are shown as \xNN, NUL included.
    std::string shown;
    for (const unsigned char c : what) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        shown += c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : std::string(hex);
    }
    std::fprintf(stderr, "fuzz check failed: %s\n", shown.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string Bytes::take(std::size_t n)
{
    // The inner min keeps the subtraction from wrapping. With 10 bytes and pos_ at 8, take(5)
    // gives 2; rest() asks for size_ and relies on this cut.
    n = std::min(n, size_ - std::min(pos_, size_));
    std::string out(reinterpret_cast<const char*>(data_) + pos_, n);
    pos_ += n;
    return out;
}

} // namespace fuzz
