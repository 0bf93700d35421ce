// Dated backups: which names count as this program's, what pruning removes
// and what it must leave, and the manifest that proves a copy folder ours.
#include "core/backup/Generations.h"

#include "platform/dos/dos.h"
#include "support/backup_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace backup;

namespace {

// A dated copy folder of MYAPP in D:\G as a run leaves it: its files, then the manifest.
void datedFolder(const BackupTree& t, const std::string& stamp, const std::vector<std::string>& files)
{
    const std::string name = "MYAPP-" + stamp;
    t.mkdir("d/G/" + name);
    for (const std::string& f : files) t.write("d/G/" + name + "/" + f, f);
    WriteManifest("D:\\G\\" + name, false);
}

std::vector<std::string> namesOf(const std::vector<DatedBackup>& dated)
{
    std::vector<std::string> out;
    for (const DatedBackup& b : dated) out.push_back(b.name);
    return out;
}

} // namespace

TEST(DatedBackups, NamesAreTheProjectInCapitalsAndTheLocalTimeOfTheStart)
{
    std::tm t{};
    t.tm_year = 127, t.tm_mon = 0, t.tm_mday = 2, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7, t.tm_isdst = -1;
    EXPECT_EQ(DatedName("C:\\PROJ\\MyApp.dpr", DatedStamp(std::mktime(&t))), "MYAPP-20270102-090507");
    EXPECT_EQ(DatedName("ledger", "20270102-090507"), "LEDGER-20270102-090507");
}

TEST(DatedBackups, OnlyTheProjectsOwnAreListedNewestFirst)
{
    BackupTree t;
    datedFolder(t, "20240101-000000", {"UNIT1.PAS"});
    datedFolder(t, "20250101-000000", {"UNIT1.PAS", "sub/UNIT2.PAS"});
    datedFolder(t, "20230101-000000", {"UNIT1.PAS"});
    // Look-alikes: no manifest, a manifest of another folder, one cut short,
    // one naming a path outside, another project's, a name off the pattern,
    // and an "archive" that is none.
    t.mkdir("d/G/MYAPP-20260101-000000");
    t.mkdir("d/G/MYAPP-20260101-000001");
    t.write("d/G/MYAPP-20260101-000001/~PELBURY.MNF", t.read("d/G/MYAPP-20240101-000000/~PELBURY.MNF"));
    t.mkdir("d/G/MYAPP-20260101-000002");
    t.write("d/G/MYAPP-20260101-000002/~PELBURY.MNF", "Pelbury dated backup\nfolder MYAPP-20260101-000002\nlayout flat\n");
    t.mkdir("d/G/MYAPP-20260101-000003");
    t.write("d/G/MYAPP-20260101-000003/~PELBURY.MNF",
            "Pelbury dated backup\nfolder MYAPP-20260101-000003\nlayout flat\n1\t../x\nend\n");
    datedFolder(t, "20240101-000000", {});
    t.mkdir("d/G/OTHER-20240101-000000");
    t.write("d/G/MYAPP-2024010-000000.ZIP", "");
    t.write("d/G/MYAPP-20260101-000004.ZIP", "not an archive");
    const auto dated = DatedBackups("D:\\G", "C:\\PROJ\\MYAPP.DPR");
    EXPECT_EQ(namesOf(dated), (std::vector<std::string>{"MYAPP-20250101-000000", "MYAPP-20240101-000000",
                                                        "MYAPP-20230101-000000"}));
    EXPECT_EQ(dated[0].files, 2u);
    EXPECT_EQ(dated[0].bytes, std::int64_t(std::string("UNIT1.PASsub/UNIT2.PAS").size()));
}

TEST(DatedBackups, PruningRemovesOnlyWhatTheManifestNamesAndNeverTheRunsOwn)
{
    BackupTree t;
    datedFolder(t, "20230101-000000", {"UNIT1.PAS", "sub/deep/UNIT2.PAS", "odd\nname%"});
    datedFolder(t, "20240101-000000", {"UNIT1.PAS", "sub/UNIT2.PAS"});
    t.write("d/G/MYAPP-20240101-000000/sub/MINE.TXT", "the user's");   // put there after the run
    t.write("d/G/MYAPP-20240101-000000/UNIT1.PAS", "edited since");    // not as the run sized it
    datedFolder(t, "20250101-000000", {"UNIT1.PAS"});
    datedFolder(t, "20200101-000000", {"UNIT1.PAS"});   // the run's own, though oldest

    const Pruning p = PruneDated("D:\\G", "C:\\PROJ\\MYAPP.DPR", 1, "MYAPP-20200101-000000");
    EXPECT_EQ(p.removed, (std::vector<std::string>{"D:\\G\\MYAPP-20230101-000000"}));
    ASSERT_EQ(p.kept.size(), 1u);
    EXPECT_NE(p.kept[0].find("MYAPP-20240101-000000"), std::string::npos);
    EXPECT_FALSE(t.exists("d/G/MYAPP-20230101-000000"));
    EXPECT_TRUE(t.exists("d/G/MYAPP-20200101-000000/UNIT1.PAS"));
    EXPECT_TRUE(t.exists("d/G/MYAPP-20250101-000000/~PELBURY.MNF"));
    // What the run wrote as it wrote it goes; the rest, and its folders, stay.
    EXPECT_EQ(t.names("d/G/MYAPP-20240101-000000"), (std::vector<std::string>{"UNIT1.PAS", "sub"}));
    EXPECT_EQ(t.names("d/G/MYAPP-20240101-000000/sub"), (std::vector<std::string>{"MINE.TXT"}));
    // No longer provably ours, it is left for good.
    EXPECT_EQ(namesOf(DatedBackups("D:\\G", "MYAPP.DPR")),
              (std::vector<std::string>{"MYAPP-20250101-000000", "MYAPP-20200101-000000"}));
}

TEST(DatedBackups, ADirectoryOfDatedBackupsStandsForTheNewestOnlyWhenItHoldsNoneOfTheList)
{
    BackupTree t;
    t.write("c/P/UNIT1.PAS", "u");
    datedFolder(t, "20240101-000000", {"UNIT1.PAS"});
    datedFolder(t, "20250101-000000", {"UNIT1.PAS"});
    const std::vector<std::string> list{"C:\\P\\UNIT1.PAS"};
    EXPECT_EQ(BackupToTake(list, "C:\\P\\MYAPP.DPR", "D:\\G"), "D:\\G\\MYAPP-20250101-000000");
    EXPECT_EQ(BackupToTake(list, "C:\\P\\OTHER.DPR", "D:\\G"), "D:\\G");
    t.write("d/G/UNIT1.PAS", "a flat backup beside them");
    EXPECT_EQ(BackupToTake(list, "C:\\P\\MYAPP.DPR", "D:\\G"), "D:\\G");
}
