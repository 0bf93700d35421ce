// System information in the shapes the old KERNEL and USER modules gave it,
// filled from this host's nearest equivalents:
//
//   version            low word: the operating system (the kernel release of
//                      uname, "6.1.0-18-amd64" -> 6.1), low byte major, high
//                      byte minor; high word: the C library beneath the
//                      program's file services (glibc, "2.36"), high byte
//                      major, low byte minor. Numbers above 255 show as 255.
//   processor flags    from /proc/cpuinfo: an x86 "cpu family" of 3 is the 386
//                      class, 4 and later the 486 class; a processor without
//                      that field (ARM, RISC-V, ...) is of the 486 class or
//                      later. The coprocessor bit is set for "fpu : yes", an
//                      "fpu" flag, or an "fp"/"vfp" feature.
//   free memory        MemAvailable of /proc/meminfo (MemFree when absent), in bytes.
//   free resources     the share of file handles this process may still open
//                      (its RLIMIT_NOFILE against the handles it holds), in percent.
//   free disk space    the DOS layer's free space of a drive, -1 when unreadable.
//   registered user    the account's full name (the first field of the passwd
//                      GECOS entry), the login name when that is empty.
//   company            $ORGANIZATION, else the first line of
//                      /etc/news/organization, else empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sysinfo {

// Bits of the processor flags, as GetWinFlags numbered them.
enum ProcessorFlag : std::uint32_t {
    pfCpu286 = 0x0002,
    pfCpu386 = 0x0004,
    pfCpu486 = 0x0008,
    pfMathCoprocessor = 0x0400,
};

// Where the about box takes its figures from; tests hand in a fake one.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint32_t version() const = 0;
    virtual std::uint32_t processorFlags() const = 0;
    virtual std::uint64_t freeMemory() const = 0;       // bytes
    virtual int freeResources() const = 0;              // 0 to 100
    virtual std::int64_t freeDiskSpace(int drive) const = 0;   // 3 = C; -1 unreadable
    virtual std::string userName() const = 0;           // empty when unknown
    virtual std::string companyName() const = 0;        // empty when unknown
};

// This host, read afresh on every call.
const Source& host();

// The figures, and what host() takes each of them from, in a few words for
// the user.
enum class Figure { OsVersion, LibraryVersion, Coprocessor, Processor, FreeMemory, FreeResources, FreeDisk, User, Company };
const char* hostNote(Figure f);

// The parsers behind host(), for texts as the host gives them.
// "6.1.0-18-amd64" -> 6 and 1; "2.36" -> 2 and 36; missing parts are 0.
void parseVersion(std::string_view text, unsigned& major, unsigned& minor);
// The version word of an operating system and a C library version.
std::uint32_t makeVersion(unsigned osMajor, unsigned osMinor, unsigned libMajor, unsigned libMinor);
std::uint32_t processorFlagsFromCpuinfo(std::string_view cpuinfo);
// Bytes; 0 when neither MemAvailable nor MemFree is present.
std::uint64_t freeMemoryFromMeminfo(std::string_view meminfo);
// The full name of a GECOS field ("Ann Smith,Room 4,,") -> "Ann Smith".
std::string fullNameFromGecos(std::string_view gecos);
// Free handles of `held` out of `limit`, in percent rounded down (100 for no limit).
int freePercent(std::uint64_t held, std::uint64_t limit);

} // namespace sysinfo
