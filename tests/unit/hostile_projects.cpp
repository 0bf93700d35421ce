// Project files and directories nobody should have: one line of 100 MB,
// binary data, a FIFO or a device in place of the file, 10,000 resource
// files. The scan finishes, reads in small blocks, and lists only what the
// rules allow.
#include "core/project/ProjectReader.h"
#include "core/helpers/Helpers.h"
#include "support/child_run.h"
#include "support/mapped_drive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/stat.h>

using ::testing::ElementsAre;

namespace {

struct Scan {
    std::vector<std::string> entries, missing;
    ScanTarget target()
    {
        return {[this](const std::string& e) { entries.push_back(e); },
                [this](const MissingFile& m) { missing.push_back(m.name); }};
    }
};

} // namespace

// The only line of the file is 100 MB long (a sparse file: NULs after the
// first characters); only its first 255 characters count.
TEST(HostileProjects, OneLineOfAHundredMegabytesIsReadInSmallBlocks)
{
    MappedDrive drive;
    drive.write("P/UNIT1.PAS", "u");
    drive.write("P/P.DPR", "uses Unit1 in 'UNIT1.PAS', Unit2 in 'UNIT2.PAS'");
    ASSERT_EQ(::truncate(drive.host("P/P.DPR").c_str(), 100 << 20), 0);
    const ChildOutcome out = runInChild([]() -> std::string {
        Scan scan;
        ScanUnits("C:\\P\\P.DPR", scan.target());
        if (scan.entries != std::vector<std::string>{"C:\\P\\UNIT1.PAS"}
            || scan.missing != std::vector<std::string>{"C:\\P\\UNIT2.PAS"})
            return "scanned " + std::to_string(scan.entries.size()) + " entries";
        return {};
    });
    EXPECT_EQ(out.failure, "");
    EXPECT_LT(out.peakGrowthKiB, 16 * 1024) << "reading holds the line";
}

// Random bytes with unit markers strewn in: every entry is a full path of at
// most 255 characters in capitals naming an existing file, every other name
// is reported missing, and the first Ctrl-Z ends it all.
TEST(HostileProjects, BinaryDataGivesOnlyValidEntriesAndMissingUnits)
{
    MappedDrive drive;
    drive.write("P/UNIT1.PAS", "u");
    std::mt19937 gen(7);
    std::string bytes;
    while (bytes.size() < (2 << 20)) {
        const char c = char(gen());
        bytes += c == 26 ? '\0' : c;
        if (gen() % 5000 == 0) bytes += gen() % 2 ? " in 'UNIT1.PAS'\r\n" : " in '";
    }
    drive.write("P/P.DPR", bytes + "\x1a\r\n in 'AFTER.PAS'\r\n");
    Scan scan;
    ScanUnits("C:\\P\\P.DPR", scan.target());
    EXPECT_FALSE(scan.entries.empty());
    for (const auto& e : scan.entries) EXPECT_EQ(e, "C:\\P\\UNIT1.PAS");
    EXPECT_FALSE(scan.missing.empty());
    for (const auto& m : scan.missing) {
        EXPECT_LE(m.size(), 255u);
        EXPECT_TRUE(m.starts_with("C:\\")) << m;
        EXPECT_EQ(m, dos::upper(m));
        EXPECT_EQ(m.find("AFTER.PAS"), std::string::npos);
    }
}

// What stands where the project file should be is not a file to read: a FIFO
// would block forever, a device would never end.
TEST(HostileProjects, AFifoOrADeviceIsRefusedAtOnce)
{
    MappedDrive drive;
    ASSERT_EQ(::mkfifo(drive.host("FIFO.DPR").c_str(), 0600), 0);
    drive.mkdir("DIR.DPR");
    for (const char* path : {"C:\\FIFO.DPR", "Z:\\dev\\zero", "Z:\\dev\\urandom", "C:\\DIR.DPR"}) {
        SCOPED_TRACE(path);
        Scan scan;
        EXPECT_THROW(ScanUnits(path, scan.target()), EFOpenError);
        EXPECT_TRUE(scan.entries.empty());
    }
}

// Ten thousand resource files beside the project: the first twelve in name
// order, whatever their number.
TEST(HostileProjects, TenThousandResourceFilesGiveTwelveEntries)
{
    MappedDrive drive;
    drive.mkdir("P");
    for (int i = 0; i < 10000; ++i) {
        const std::string name = drive.host("P/R" + std::to_string(10000 + i) + ".res");
        ::close(::open(name.c_str(), O_CREAT | O_WRONLY, 0644));
    }
    drive.write("P/P.DPR", "program P;\r\n");
    Scan scan;
    ScanProject("C:\\P\\P.DPR", false, "", scan.target());
    ASSERT_EQ(scan.entries.size(), kMaxResourceFiles);
    for (std::size_t i = 0; i < kMaxResourceFiles; ++i)
        EXPECT_EQ(scan.entries[i], "C:\\P\\R" + std::to_string(10000 + i) + ".RES");
}
