// Names the host would not expect: a NUL inside a DOS path (which the host
// would read only up to the NUL) and names that are not valid UTF-8, through
// the DOS layer, the project scan, backup sets and file copies.
#include "core/project/BackupList.h"
#include "core/project/BackupSet.h"
#include "core/project/ProjectReader.h"
#include "core/helpers/Helpers.h"
#include "core/backup/CopyEngine.h"
#include "support/mapped_drive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using ::testing::ElementsAre;

namespace {

// Every file below `dir`, by path relative to it.
std::vector<std::string> tree(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        out.push_back(std::filesystem::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// "C:\..<NUL>" once reached the directory above C's root, and "A.PAS<NUL>X"
// opened A.PAS: the host reads a path only up to its first NUL.
TEST(HostileNames, APathHoldingANulNamesNoFileAndReachesNothingAboveTheDrive)
{
    MappedDrive outer;
    outer.write("c/A.PAS", "source");
    outer.write("c/SUB/B.PAS", "b");
    outer.write("victim.txt", "keep");
    ::setenv("PELBURY_DRIVES", ("C=" + outer.host("c")).c_str(), 1);
    dos::reloadDrives();
    const auto before = tree(outer.root());

    using namespace std::string_literals;
    for (const std::string& path : {"C:\\..\0"s, "C:\\..\0\\victim.txt"s, "C:\\A.PAS\0X"s, "C:\\SUB\\..\0\\..\0"s,
                                   "C:\\A.PAS\0"s}) {
        SCOPED_TRACE(::testing::PrintToString(path));
        EXPECT_EQ(dos::toHost(path), "");
        EXPECT_FALSE(dos::fileExists(path));
        EXPECT_FALSE(dos::directoryExists(path));
        EXPECT_FALSE(dos::stat(path));
        dos::File f;
        EXPECT_NE(f.open(path, dos::File::Read), dos::Ok);
        EXPECT_NE(f.create(path), dos::Ok);
        EXPECT_NE(dos::makeDirectory(path + "\\NEW"), dos::Ok);
        EXPECT_NE(dos::writeFileAtomic(path, "x"), dos::Ok);
        EXPECT_NE(dos::removeFile(path), dos::Ok);
        EXPECT_NE(dos::changeDirectory(path), dos::Ok);
        EXPECT_THROW(CopyFile(path, "C:\\COPY.PAS"), EFOpenError);
        EXPECT_THROW(CopyFile("C:\\A.PAS", path), EFCreateError);
    }
    EXPECT_EQ(tree(outer.root()), before);
    EXPECT_EQ(outer.read("victim.txt"), "keep");
    EXPECT_EQ(outer.read("c/A.PAS"), "source");
    EXPECT_EQ(dos::currentDirectory('C'), "C:\\");
}

// A unit name with a NUL in a project file names no file: the scan reports it
// missing instead of listing the file whose name is the part before the NUL.
TEST(HostileNames, AUnitNameHoldingANulIsReportedMissing)
{
    MappedDrive drive;
    drive.write("P/UNIT1.PAS", "u");
    drive.write("P/P.DPR", std::string("uses U in 'UNIT1.PAS\0.BAK';\r\n V in 'UNIT1.PAS';\r\n", 48));
    std::vector<std::string> added, missing;
    ScanUnits("C:\\P\\P.DPR", {[&](const std::string& e) { added.push_back(e); },
                               [&](const MissingFile& m) { missing.push_back(m.name); }});
    EXPECT_THAT(added, ElementsAre("C:\\P\\UNIT1.PAS"));
    EXPECT_THAT(missing, ElementsAre(std::string("C:\\P\\UNIT1.PAS\0.BAK", 19)));
}

// Host names in Latin-1 or broken UTF-8 are bytes like any other: found
// without regard to ASCII case, listed, saved and read back, and copied
// under their own bytes.
TEST(HostileNames, NamesThatAreNotUtf8AreFoundListedSavedAndCopied)
{
    MappedDrive drive;
    const std::string latin1 = "caf\xe9";          // "café" in Latin-1
    const std::string broken = "\xff\xfe\xc3";     // no UTF-8 at all
    drive.write("P/" + latin1 + ".pas", "latin-1 unit");
    drive.write("P/" + latin1 + ".dfm", "its form");
    drive.write("P/" + broken + ".res", "resource");
    drive.write("P/P.DPR", "uses\r\n A in '" + latin1 + ".PAS',\r\n B in '" + broken + ".pas';\r\n");

    EXPECT_TRUE(dos::fileExists("C:\\P\\CAF\xe9.PAS"));
    EXPECT_EQ(dos::toHost("C:\\p\\CAF\xe9.PAS"), drive.host("P/" + latin1 + ".pas"));
    EXPECT_EQ(dos::fromHost(drive.host("P/" + broken + ".res")), "C:\\P\\" + broken + ".res");

    SortedStringList list;
    std::vector<std::string> missing;
    ScanProject("C:\\P\\P.DPR", true, "C:\\P\\P.DPR",
                {[&](const std::string& e) { list.add(e); }, [&](const MissingFile& m) { missing.push_back(m.name); }});
    EXPECT_THAT(list.items(), ElementsAre("C:\\P\\CAF\xe9.DFM", "C:\\P\\CAF\xe9.PAS", "C:\\P\\P.DPR",
                                          "C:\\P\\" + broken + ".RES"));
    EXPECT_THAT(missing, ElementsAre("C:\\P\\" + broken + ".PAS"));

    ASSERT_EQ(WriteBackupSet("C:\\SET.DBB", "Caf\xe9 set", "C:\\P\\P.DPR", "today", list), dos::Ok);
    const BackupSetData back = ReadBackupSet("C:\\SET.DBB");
    EXPECT_EQ(back.setName, "Caf\xe9 set");
    EXPECT_EQ(back.entries, list.items());

    drive.mkdir("D");
    for (const auto& e : list.items()) CopyFile(e, "C:\\D\\" + dos::fileNamePart(e));
    EXPECT_EQ(drive.read("D/CAF\xe9.PAS"), "latin-1 unit");
    EXPECT_EQ(drive.read("D/" + broken + ".RES"), "resource");
}
