/*
 * Answers questions about the machine and its user: HostSource fetches raw text and system values,
 * and the free functions further down turn them into packed or scaled results. Those functions
 * work on their arguments alone, so text from another origin serves as well. HostSource has no
 * fields, so a repeated call asks the system again. Where a system header is lacking at compile
 * time, its part of the result comes out as zero or empty.
 */
#include "platform/sysinfo/sysinfo.h"

#include "platform/dos/dos.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#if __has_include(<sys/utsname.h>)
#include <sys/utsname.h>
#endif
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif
#if __has_include(<pwd.h>)
#include <pwd.h>
#include <unistd.h>
#endif
#if __has_include(<gnu/libc-version.h>)
#include <gnu/libc-version.h>
#endif

namespace sysinfo {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Calls `fn(key, value)` for every "key : value" line of a /proc text.
template <typename Fn>
void forEachField(std::string_view text, Fn fn)
{
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        fn(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
}

// Tests whole words split at single spaces. Two spaces in a row pass an empty word to fits, which
// must cope with it.
bool hasWord(std::string_view list, bool (*fits)(std::string_view))
{
    while (!list.empty()) {
        std::size_t end = list.find(' ');
        if (fits(list.substr(0, end))) return true;
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return false;
}

std::uint64_t leadingNumber(std::string_view s)
{
    std::uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        n = n * 10 + std::uint64_t(c - '0');
    }
    return n;
}

// A file that cannot be opened yields an empty string. Reading to the end matters for /proc files,
// which report a size of zero.
std::string readText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostSource : public Source {
public:
    std::uint32_t version() const override
    {
        unsigned osMajor = 0, osMinor = 0, libMajor = 0, libMinor = 0;
#if __has_include(<sys/utsname.h>)
        utsname u{};
        if (uname(&u) == 0) parseVersion(u.release, osMajor, osMinor);
#endif
#if __has_include(<gnu/libc-version.h>)
        parseVersion(gnu_get_libc_version(), libMajor, libMinor);
#endif
        return makeVersion(osMajor, osMinor, libMajor, libMinor);
    }

    std::uint32_t processorFlags() const override
    {
        return processorFlagsFromCpuinfo(readText("/proc/cpuinfo"));
    }

    std::uint64_t freeMemory() const override
    {
        return freeMemoryFromMeminfo(readText("/proc/meminfo"));
    }

    int freeResources() const override
    {
#if __has_include(<sys/resource.h>)
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
        std::error_code ec;
        std::uint64_t held = 0;
        // Errors are reported through ec instead of being thrown; one ends the count early, and a
        // directory that cannot be opened leaves held at 0.
        for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec))
            ++held;
        // The listing itself holds one handle while it runs.
        if (held > 0) --held;
        // No limit is passed as 0, which freePercent answers with 100.
        return freePercent(held, limit.rlim_cur == RLIM_INFINITY ? 0 : std::uint64_t(limit.rlim_cur));
#else
        return 0;
#endif
    }

    std::int64_t freeDiskSpace(int drive) const override { return dos::diskFree(drive); }

    std::string userName() const override
    {
#if __has_include(<pwd.h>)
        // Prefers the full name, then the login name; the copy matters because a later passwd
        // lookup may overwrite the entry.
        if (const passwd* pw = getpwuid(getuid())) {
            std::string name = pw->pw_gecos ? fullNameFromGecos(pw->pw_gecos) : std::string();
            if (name.empty() && pw->pw_name) name = pw->pw_name;
            return name;
        }
#endif
        return {};
    }

    std::string companyName() const override
    {
        // A variable that is set but empty counts as unset and leads on to the file.
        if (const char* org = std::getenv("ORGANIZATION"); org && *org) return std::string(trim(org));
        const std::string text = readText("/etc/news/organization");
        return std::string(trim(std::string_view(text).substr(0, text.find('\n'))));
    }
};

} // namespace

const Source& host()
{
    static const HostSource source;
    return source;
}

const char* hostNote(Figure f)
{
    switch (f) {
    case Figure::OsVersion: return "Operating system kernel release (uname)";
    case Figure::LibraryVersion: return "C library version (glibc)";
    case Figure::Coprocessor: return "Floating-point unit, from /proc/cpuinfo";
    case Figure::Processor: return "Processor class, from /proc/cpuinfo";
    case Figure::FreeMemory: return "Available memory (MemAvailable of /proc/meminfo), 1 KB = 1000 bytes";
    case Figure::FreeResources: return "File handles this program may still open";
    case Figure::FreeDisk: return "Free space of drive C, 1 MB = 1,000,000 bytes";
    case Figure::User: return "Full name of your account (passwd entry)";
    case Figure::Company: return "$ORGANIZATION, or /etc/news/organization";
    }
    // Reached only by a Figure value with no case above; leaving out a default lets compilers warn
    // of a missing case.
    return "";
}

void parseVersion(std::string_view text, unsigned& major, unsigned& minor)
{
    // Clamped before the narrowing, which would otherwise turn 4294967296 into 0. "6.8.0-31" gives
    // 6 and 8; text without a dot has minor 0.
    major = unsigned(std::min<std::uint64_t>(leadingNumber(text), 0xFFFFFFFFu));
    minor = 0;
    const std::size_t dot = text.find('.');
    if (dot != std::string_view::npos)
        minor = unsigned(std::min<std::uint64_t>(leadingNumber(text.substr(dot + 1)), 0xFFFFFFFFu));
}

std::uint32_t makeVersion(unsigned osMajor, unsigned osMinor, unsigned libMajor, unsigned libMinor)
{
    auto byte = [](unsigned n) { return std::uint32_t(std::min(n, 255u)); };
    const std::uint32_t os = byte(osMajor) | (byte(osMinor) << 8);
    const std::uint32_t lib = (byte(libMajor) << 8) | byte(libMinor);
    // The system's major is the lowest byte and the library's major the highest: 6.8 with 2.39
    // gives 0x0806 and 0x0227, together 0x02270806.
    return os | (lib << 16);
}

std::uint32_t processorFlagsFromCpuinfo(std::string_view cpuinfo)
{
    // Without this, an unreadable file would pass for a processor with no family line and be
    // reported as a 486.
    if (cpuinfo.empty()) return 0;
    bool sawFamily = false;
    std::uint64_t family = 0;
    bool fpu = false;
    forEachField(cpuinfo, [&](std::string_view key, std::string_view value) {
        if (key == "cpu family" && !sawFamily) {
            sawFamily = true;
            family = leadingNumber(value);
        } else if (key == "fpu") {
            fpu = fpu || value == "yes";
        } else if (key == "flags") {
            fpu = fpu || hasWord(value, [](std::string_view w) { return w == "fpu"; });
        } else if (key == "Features") {
            fpu = fpu || hasWord(value, [](std::string_view w) { return w == "fp" || w.substr(0, 3) == "vfp"; });
        }
    });
    std::uint32_t flags = fpu ? std::uint32_t(pfMathCoprocessor) : 0u;
    // Text with no "cpu family" line, as on ARM, counts as the 486 class; family 6 does too, while
    // 0 and 1 set no class flag.
    if (!sawFamily || family >= 4) flags |= pfCpu486;
    else if (family == 3) flags |= pfCpu386;
    else if (family == 2) flags |= pfCpu286;
    return flags;
}

std::uint64_t freeMemoryFromMeminfo(std::string_view meminfo)
{
    std::uint64_t available = 0, free = 0;
    bool haveAvailable = false;
    forEachField(meminfo, [&](std::string_view key, std::string_view value) {
        // Values are in kB of 1024 bytes.
        if (key == "MemAvailable") {
            haveAvailable = true;
            available = leadingNumber(value) * 1024;
        } else if (key == "MemFree") {
            free = leadingNumber(value) * 1024;
        }
    });
    // MemAvailable wins wherever it stands, even at 0; MemFree serves when it is missing, and with
    // neither the result is 0.
    return haveAvailable ? available : free;
}

std::string fullNameFromGecos(std::string_view gecos)
{
    return std::string(trim(gecos.substr(0, gecos.find(','))));
}

int freePercent(std::uint64_t held, std::uint64_t limit)
{
    if (limit == 0) return 100;
    // Also keeps the subtraction below from wrapping.
    if (held >= limit) return 0;
    const std::uint64_t free = limit - held;
    // Multiplying first keeps the fraction until the division: 200 held of 1024 leaves 824, and
    // 82400 / 1024 is 80. Larger values would overflow 64 bits and take the wider paths below.
    if (free <= UINT64_MAX / 100) return int(free * 100 / limit);
#ifdef __SIZEOF_INT128__
    return int((unsigned __int128)free * 100 / limit);
#else
    return int(std::floor(double(free) / double(limit) * 100.0));
#endif
}

} // namespace sysinfo
