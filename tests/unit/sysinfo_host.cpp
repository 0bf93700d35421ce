// This host's system figures and the parsers they are read with.
#include "platform/sysinfo/sysinfo.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace {

TEST(SysinfoParse, VersionsBecomeTheOldVersionWord)
{
    struct Case { const char* text; unsigned major, minor; };
    // Whatever follows the second number is ignored, a missing minor number counts as 0, and an
    // empty text gives 0 for both.
    const Case cases[] = {{"6.1.0-18-amd64", 6, 1}, {"2.36", 2, 36}, {"5", 5, 0}, {"", 0, 0}, {"6.18.44-fc", 6, 18}};
    for (const Case& c : cases) {
        // Neither 99 is expected anywhere, so a parser that leaves one of the two unset is caught,
        // even for the empty text.
        unsigned major = 99, minor = 99;
        sysinfo::parseVersion(c.text, major, minor);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
    }
    // From the lowest byte up the word holds 3, 10, 22 and 6: each pair has its major number in
    // the outer byte, which gives 06 16 0A 03.
    EXPECT_EQ(sysinfo::makeVersion(3, 10, 6, 22), 0x06160A03u);
    EXPECT_EQ(sysinfo::makeVersion(300, 1, 2, 999), 0x02FF01FFu) << "numbers above 255 show as 255";
}

TEST(SysinfoParse, CpuinfoGivesTheProcessorClassAndTheCoprocessor)
{
    using namespace sysinfo;
    struct Case { const char* what; const char* text; std::uint32_t flags; };
    // Family 25 still counts as a 486, the highest class here. The coprocessor shows in an "fpu:
    // yes" line, in the flags when that line is missing, or in "fp" or "vfpv3" among the ARM
    // features.
    const Case cases[] = {
        {"x86-64", "processor\t: 0\ncpu family\t: 25\nfpu\t\t: yes\nflags\t\t: fpu de pse\n", pfCpu486 | pfMathCoprocessor},
        {"486SX", "processor\t: 0\ncpu family\t: 4\nfpu\t\t: no\nflags\t\t: vme\n", pfCpu486},
        {"386", "cpu family\t: 3\nflags\t\t: fpu\n", pfCpu386 | pfMathCoprocessor},
        {"aarch64", "processor\t: 0\nFeatures\t: fp asimd evtstrm\nCPU implementer\t: 0x41\n", pfCpu486 | pfMathCoprocessor},
        {"armv7", "Features\t: half thumb fastmult vfpv3 edsp\n", pfCpu486 | pfMathCoprocessor},
        {"soft-float", "Features\t: half thumb\n", pfCpu486},
        {"unreadable", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(processorFlagsFromCpuinfo(c.text), c.flags) << c.what;
}

TEST(SysinfoParse, MeminfoAccountsAndHandles)
{
    // MemAvailable wins over MemFree when both are there: 50 kB times 1024 is 51200. The next line
    // falls back to MemFree.
    EXPECT_EQ(sysinfo::freeMemoryFromMeminfo("MemTotal: 100 kB\nMemFree:  10 kB\nMemAvailable:  50 kB\n"), 51200u);
    EXPECT_EQ(sysinfo::freeMemoryFromMeminfo("MemTotal: 100 kB\nMemFree:  10 kB\n"), 10240u);
    EXPECT_EQ(sysinfo::freeMemoryFromMeminfo(""), 0u);
    EXPECT_EQ(sysinfo::fullNameFromGecos("Ann Smith,Room 4,,"), "Ann Smith");
    EXPECT_EQ(sysinfo::fullNameFromGecos(""), "");
    // 1004 of 1024 are free, which is 98.05 percent and is rounded down.
    EXPECT_EQ(sysinfo::freePercent(20, 1024), 98);
    EXPECT_EQ(sysinfo::freePercent(0, 1024), 100);
    EXPECT_EQ(sysinfo::freePercent(2000, 1024), 0);
    EXPECT_EQ(sysinfo::freePercent(5, 0), 100) << "no limit";
    // Multiplying the free amount by 100 first would wrap around in 64 bits.
    EXPECT_EQ(sysinfo::freePercent(1, UINT64_MAX), 99) << "a huge limit does not overflow";
}

TEST(SysinfoHost, ReadsThisMachine)
{
    const sysinfo::Source& host = sysinfo::host();
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    unsigned major = 0, minor = 0;
    sysinfo::parseVersion(u.release, major, minor);
    // The low word has the kernel's major number in its low byte and the minor number above it.
    EXPECT_EQ(host.version() & 0xFFFF, (major & 0xFF) | ((minor & 0xFF) << 8));
    EXPECT_GT(host.version() >> 24, 0u) << "the C library's major version";
    EXPECT_GT(host.freeMemory(), 0u);
    EXPECT_FALSE(host.userName().empty());
    // Set after host() was called, so the name must be read when it is asked for, with the blanks
    // around it trimmed.
    setenv("ORGANIZATION", "  Example Works ", 1);
    EXPECT_EQ(host.companyName(), "Example Works");
    unsetenv("ORGANIZATION");
}

} // namespace
