// The backup run's rules without a window: destination names, the meter, the
// free-space sum, the copy run on a real tree, and the names and command line
// of ZIP packaging.
#include "core/backup/BackupJob.h"
#include "core/backup/BackupRun.h"
#include "core/backup/PackList.h"

#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"
#include "support/backup_tree.h"
#include "support/copy_run.h"
#include "support/owners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace backup;

TEST(BackupNames, DestinationIsTheFileNamePartDirectlyInTheDirectoryInCapitals)
{
    struct Case {
        const char* dir;
        const char* entry;
        const char* expected;
    } cases[] = {
        {"D:\\save", "C:\\PROJ\\unit1.pas", "D:\\SAVE\\UNIT1.PAS"},
        {"D:\\", "C:\\PROJ\\UNIT1.PAS", "D:\\UNIT1.PAS"},
        {"D:\\SAVE\\", "C:UNIT1.PAS", "D:\\SAVE\\UNIT1.PAS"},
        {"D:\\SAVE", "C:\\PROJ/sub/Unit2.dfm", "D:\\SAVE\\UNIT2.DFM"},   // '/' separates too
        {"D:\\Café", "C:\\PROJ\\café.pas", "D:\\CAFé\\CAFé.PAS"},       // only a-z change
    };
    for (const auto& c : cases) EXPECT_EQ(DestinationName(c.dir, c.entry), c.expected) << c.entry;
}

TEST(BackupNames, OnlyAPlainNameThatFitsLandsDirectlyInTheDirectory)
{
    EXPECT_TRUE(LandsDirectlyInDirectory("D:\\SAVE\\UNIT1.PAS"));
    EXPECT_TRUE(LandsDirectlyInDirectory("D:\\SAVE\\...PAS"));
    for (const char* name : {"D:\\SAVE\\", "D:\\SAVE\\.", "D:\\SAVE\\..", "D:.."})
        EXPECT_FALSE(LandsDirectlyInDirectory(name)) << name;
    const std::string longDir = "D:\\" + std::string(240, 'A');
    EXPECT_TRUE(LandsDirectlyInDirectory(DestinationName(longDir, "C:\\P\\UNIT1.PAS").substr(0, 255)));
    EXPECT_FALSE(LandsDirectlyInDirectory(DestinationName(longDir, "C:\\P\\UNIT1234.PAS")));
    // A directory text that cannot grow takes no backslash: the name would
    // sit beside it, not in it.
    EXPECT_FALSE(LandsDirectlyInDirectory(DestinationName("D:\\" + std::string(252, 'A'), "C:\\X")));
}

TEST(BackupMeter, StepsPerCopiedFileUpToAHundredEntriesThenTheShareReached)
{
    auto seen = [](std::size_t n) {
        std::vector<int> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(MeterValue(i, n));
        return v;
    };
    EXPECT_EQ(seen(1), (std::vector<int>{100}));
    EXPECT_EQ(seen(3), (std::vector<int>{33, 66, 99}));
    EXPECT_EQ(seen(4), (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(seen(7), (std::vector<int>{14, 28, 42, 56, 70, 84, 98}));
    EXPECT_EQ(MeterValue(0, 100), 1);
    EXPECT_EQ(MeterValue(99, 100), 100);
    // Beyond a hundred entries the step would be 0 and the meter stuck.
    EXPECT_EQ(MeterValue(0, 101), 0);
    EXPECT_EQ(MeterValue(1, 101), 1);
    EXPECT_EQ(MeterValue(100, 101), 100);
    EXPECT_EQ(MeterValue(19998, 40000), 49);
    EXPECT_EQ(MeterValue(39999, 40000), 100);   // more entries than a 16-bit count holds
}

class BackupRunTree : public ::testing::Test {
protected:
    BackupTree tree;
    std::vector<std::string> seen;   // "meter source destination" per entry looked at
    CopyRunHooks hooks()
    {
        CopyRunHooks h;
        h.showing = [this](int meter, const std::string& s, const std::string& d) {
            seen.push_back(std::to_string(meter) + " " + s + " " + d);
        };
        return h;
    }
};

// Each file once, wherever and however often it is listed; of files one
// name holds in the destination, the last. With folders kept, names that
// differ only in case are two files, unless the destination folds case.
TEST_F(BackupRunTree, WhichFilesABackupTakes)
{
    tree.write("c/lib/A.PAS", "lib");
    tree.write("c/proj/A.PAS", "proj");
    tree.write("c/cs/src/u.pas", "lower");
    tree.write("c/cs/SRC/u.pas", "upper");
    const std::vector<std::string> listed = {"C:\\PROJ\\A.PAS", "C:\\LIB\\A.PAS", "c:\\proj\\a.pas", "C:\\PROJ\\A.PAS",
                                             "C:\\cs\\src\\u.pas", "C:\\cs\\SRC\\u.pas", "C:\\CS\\SRC\\U.PAS"};
    // c:\proj\a.pas names C:\PROJ\A.PAS's file, and C:\CS\SRC\U.PAS the
    // one the DOS layer finds for it, SRC\u.pas.
    EXPECT_EQ(DistinctEntries(listed), (std::vector<std::string>{"C:\\PROJ\\A.PAS", "C:\\LIB\\A.PAS",
                                                                 "C:\\cs\\src\\u.pas", "C:\\cs\\SRC\\u.pas"}));

    const std::vector<std::string> files = {"C:\\PROJ\\A.PAS", "C:\\LIB\\A.PAS", "C:\\cs\\src\\u.pas",
                                            "C:\\cs\\SRC\\u.pas"};
    const auto flat = NameClashes(files);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].name, "A.PAS");
    EXPECT_EQ(flat[0].entries.back(), "C:\\LIB\\A.PAS");
    EXPECT_EQ(flat[1].name, "U.PAS");
    EXPECT_EQ(BackedUpEntries(files, flat), (std::vector<std::string>{"C:\\LIB\\A.PAS", "C:\\cs\\SRC\\u.pas"}));
    EXPECT_EQ(BackupClashes(files, "D:\\", {}, true).size(), 2u);   // flat, an archive clashes too

    const Layout kept{true, false};
    const auto cased = NameClashes(files, kept);
    ASSERT_EQ(cased.size(), 1u);
    EXPECT_EQ(cased[0].name, "CS\\SRC\\U.PAS");
    EXPECT_EQ(cased[0].entries, (std::vector<std::string>{"C:\\cs\\src\\u.pas", "C:\\cs\\SRC\\u.pas"}));
    // This host tells case apart, and archive members keep it: nothing clashes.
    EXPECT_FALSE(dos::foldsCase("D:\\"));
    EXPECT_TRUE(BackupClashes(files, "D:\\", kept, false).empty());
    EXPECT_TRUE(BackupClashes(files, "D:\\", kept, true).empty());
    EXPECT_EQ(BackedUpEntries(files, {}), files);
    EXPECT_TRUE(tree.names("d").empty()) << "asking left nothing behind";
}

TEST_F(BackupRunTree, TotalsAndFreeSpaceAreSixtyFourBit)
{
    tree.write("c/a.pas", "12345");
    for (const char* big : {"c/big1.res", "c/big2.res"}) {
        tree.write(big, "");
        fs::resize_file(tree.host(big), 3LL << 30);   // sparse: no disk used
    }
    EXPECT_EQ(RoomFor({"C:\\A.PAS", "C:\\BIG1.RES", "C:\\GONE.PAS", "C:\\BIG2.RES"}, 'c').needed, 5 + (6LL << 30));
    EXPECT_EQ(RoomFor({}, 'c').needed, 0);

    EXPECT_GT(DriveFree('c'), 0);
    // The same drive either way; other writers may change its free space in between.
    EXPECT_LT(std::llabs(DriveFree('c') - DriveFree('C')), 1LL << 30);
    EXPECT_EQ(DriveFree('Q'), -1);   // not mapped
    EXPECT_EQ(DriveFree('1'), -1);
    EXPECT_EQ(DriveFree(0), -1);
}

// Of two files of one name only the last is copied, the one the clash
// warning names as kept, whether the run overwrites or asks.
TEST_F(BackupRunTree, CopiesEveryEntryAndAsksOnlyForExistingFiles)
{
    tree.write("c/lib/A.PAS", "lib");
    tree.write("c/proj/a.pas", "proj");
    tree.write("c/proj/b.dfm", "form");
    tree.write("d/save/B.DFM", "old");
    tree.mkdir("d/save/C.RES");   // a directory of that name is no file to ask about
    tree.write("c/proj/c.res", "res");
    const std::vector<std::string> list = {"C:\\LIB\\A.PAS", "C:\\PROJ\\A.PAS", "C:\\PROJ\\B.DFM", "C:\\PROJ\\C.RES"};

    struct Case {
        bool overwrite;
        std::vector<bool> answers;   // to the questions, in order
        std::vector<std::string> asked;
        const char* a;
        const char* b;
        std::size_t copied;
    } cases[] = {
        {false, {false}, {"D:\\SAVE\\B.DFM"}, "proj", "old", 1},
        {false, {true}, {"D:\\SAVE\\B.DFM"}, "proj", "form", 2},
        {true, {}, {}, "proj", "form", 2},
    };
    for (const auto& c : cases) {
        fs::remove(tree.host("d/save/A.PAS"));
        tree.write("d/save/B.DFM", "old");
        seen.clear();
        std::vector<std::string> asked;
        std::size_t next = 0;
        CopyRunHooks h = hooks();
        h.overwrite = [&](const std::string& d) {
            asked.push_back(d);
            return next < c.answers.size() && c.answers[next++];
        };
        CopyRunResult r;
        // The directory C.RES stops the run: nothing may be written over it.
        EXPECT_THROW(r = copyListed(list, "D:\\save", c.overwrite, h), EFCreateError);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(tree.read("d/save/A.PAS"), c.a);
        EXPECT_EQ(tree.read("d/save/B.DFM"), c.b);
        EXPECT_TRUE(fs::is_directory(tree.host("d/save/C.RES")));

        r = copyListed({list.begin(), list.end() - 1}, "D:\\save", c.overwrite, h);
        EXPECT_FALSE(r.aborted);
        EXPECT_EQ(r.copied + r.skipped.size(), 2u);
        EXPECT_EQ(tree.read("d/save/A.PAS"), "proj");
    }
    // The meter shows one step per file copied before, counting the one under way.
    seen.clear();
    tree.write("d/save/B.DFM", "old");
    CopyRunHooks h = hooks();
    h.overwrite = [](const std::string& d) { return d.ends_with("A.PAS"); };
    const CopyRunResult r = copyListed({list.begin(), list.end() - 1}, "D:\\save", false, h);
    EXPECT_EQ(seen, (std::vector<std::string>{"50 C:\\PROJ\\A.PAS D:\\SAVE\\A.PAS", "100 C:\\PROJ\\B.DFM D:\\SAVE\\B.DFM"}));
    EXPECT_EQ(r.copied, 1u);
    EXPECT_EQ(r.skipped, (std::vector<std::string>{"D:\\SAVE\\B.DFM"}));
    EXPECT_EQ(tree.read("d/save/B.DFM"), "old");
}

// A destination file that someone else makes while the run is under way is
// asked about like one that was there from the start, never replaced unasked.
TEST_F(BackupRunTree, ADestinationMadeDuringTheRunIsAskedAbout)
{
    tree.write("c/proj/a.pas", "a");
    tree.mkdir("d/save");
    // A small file is made under its name at once, a large one named when complete.
    for (const std::size_t size : {std::size_t(1), std::size_t(3) << 20})
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(testing::Message() << size << (answer ? " replaced" : " kept"));
        const std::string ours(size, 'b');
        tree.write("c/proj/b.pas", ours);
        fs::remove(tree.host("d/save/A.PAS"));
        fs::remove(tree.host("d/save/B.PAS"));
        std::vector<std::string> asked;
        CopyRunHooks h;
        h.showing = [&](int, const std::string& source, const std::string&) {
            if (source.ends_with("B.PAS")) tree.write("d/save/B.PAS", "theirs");
        };
        h.overwrite = [&](const std::string& d) {
            asked.push_back(d);
            return answer;
        };
        const CopyRunResult r = copyListed({"C:\\PROJ\\A.PAS", "C:\\PROJ\\B.PAS"}, "D:\\save", false, h);
        EXPECT_EQ(asked, std::vector<std::string>{"D:\\SAVE\\B.PAS"});
        EXPECT_TRUE(tree.read("d/save/B.PAS") == (answer ? ours : "theirs"));
        EXPECT_EQ(r.copied, answer ? 2u : 1u);
        EXPECT_EQ(r.skipped, answer ? std::vector<std::string>{} : std::vector<std::string>{"D:\\SAVE\\B.PAS"});
    }
}

TEST_F(BackupRunTree, AnAbortSeenBeforeFileKPlusOneLeavesTheRestUncopied)
{
    for (int i = 1; i <= 4; ++i) tree.write("c/p/F" + std::to_string(i), std::to_string(i));
    const std::vector<std::string> list = {"C:\\P\\F1", "C:\\P\\F2", "C:\\P\\F3", "C:\\P\\F4"};
    for (int k : {1, 3, 4}) {   // Cancel pressed while file k was copied
        fs::remove_all(tree.host("d/out"));
        tree.mkdir("d/out");
        int turn = 0;
        CopyRunHooks h = hooks();
        h.aborted = [&] { return ++turn > k; };
        const CopyRunResult r = copyListed(list, "D:\\OUT", true, h);
        EXPECT_EQ(r.aborted, k < 4) << k;   // after the last file there is nothing left to stop
        EXPECT_EQ(r.copied, std::size_t(k));
        EXPECT_EQ(tree.names("d/out").size(), std::size_t(k));
    }
}

// The files after the one being named are copied ahead, but a copy takes
// its name only when the run reaches it: after a failure, a No or a Cancel
// part-way through a long list, no destination file after that point has
// changed, and nothing of the copies made ahead is left.
TEST_F(BackupRunTree, CopiesMadeAheadChangeNothingPastTheEndOfTheRun)
{
    std::vector<std::string> list;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "F" + std::to_string(100 + i) + ".PAS";
        tree.write("c/p/" + name, std::string(1000 + i * 700, char('a' + i % 26)));
        list.push_back("C:\\P\\" + name);
    }
    list[40] = "C:\\P\\GONE.PAS";
    const auto older = [&] {
        fs::remove_all(tree.host("d/out"));
        for (int i = 0; i < 60; ++i) tree.write("d/out/F" + std::to_string(100 + i) + ".PAS", "older");
    };
    const auto changed = [&] {
        std::size_t n = 0;
        for (const std::string& name : tree.names("d/out")) {
            const std::string now = tree.read("d/out/" + name);
            if (now != "older") {
                EXPECT_EQ(now, tree.read("c/p/" + name)) << name;
                ++n;
            }
        }
        return n;
    };

    older();
    CopyRunResult result;
    EXPECT_THROW(copyListed(list, "D:\\OUT", true, hooks(), result), EFOpenError);
    EXPECT_EQ(result.copied, 40u);
    EXPECT_EQ(changed(), 40u);
    EXPECT_EQ(tree.names("d/out").size(), 60u) << "a copy made ahead was left";

    older();
    int turn = 0;
    CopyRunHooks h = hooks();
    h.aborted = [&] { return ++turn > 25; };
    result = copyListed(list, "D:\\OUT", true, h);
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(changed(), 25u);

    older();
    h = hooks();
    h.overwrite = [&](const std::string& d) { return d < "D:\\OUT\\F130.PAS"; };
    EXPECT_THROW(copyListed(list, "D:\\OUT", false, h, result), EFOpenError);
    EXPECT_EQ(result.copied, 30u);
    EXPECT_EQ(result.skipped.size(), 10u);
    EXPECT_EQ(changed(), 30u);
    EXPECT_EQ(tree.names("d/out").size(), 60u);
}

TEST_F(BackupRunTree, FailuresStopTheRunAndNeverHarmTheSource)
{
    tree.write("c/proj/A.PAS", "first");
    tree.write("c/proj/UNIT1.PAS", std::string(20000, 'u'));
    tree.mkdir("d/out");
    CopyRunResult r;

    // A source that disappeared: what was copied before stays.
    EXPECT_THROW(copyListed({"C:\\PROJ\\A.PAS", "C:\\PROJ\\GONE.PAS", "C:\\PROJ\\UNIT1.PAS"}, "D:\\OUT", true, {}),
                 EFOpenError);
    EXPECT_EQ(tree.names("d/out"), (std::vector<std::string>{"A.PAS"}));

    // The source directory itself as the destination, with overwriting on.
    EXPECT_THROW(copyListed({"C:\\PROJ\\UNIT1.PAS"}, "C:\\proj", true, {}), EFCreateError);
    EXPECT_EQ(tree.read("c/proj/UNIT1.PAS"), std::string(20000, 'u'));

    // Names that would not land in the directory: nothing is written above it.
    for (const char* entry : {"C:\\PROJ\\..", "C:\\PROJ\\.", "C:\\PROJ\\"}) {
        EXPECT_THROW(copyListed({entry}, "D:\\OUT\\SUB", true, {}), EFCreateError) << entry;
        EXPECT_EQ(tree.names("d/out"), (std::vector<std::string>{"A.PAS"})) << entry;
        EXPECT_EQ(tree.names("d"), (std::vector<std::string>{"out"})) << entry;
    }
    // A destination directory that does not exist.
    EXPECT_THROW(copyListed({"C:\\PROJ\\A.PAS"}, "D:\\NOWHERE", true, {}), EFCreateError);
    EXPECT_FALSE(tree.exists("d/NOWHERE"));
}

// No DOS path holds these: the directory is refused before anything is
// copied, a file name when the run reaches it. What the run did before a
// failure is still known to the caller.
TEST_F(BackupRunTree, NamesNoDosPathCanHoldAreRefused)
{
    tree.write("c/proj/A.PAS", "a");
    tree.write("c/proj/B\"C.PAS", "b");
    tree.write("d/save/A.PAS", "old");
    for (const char* c : {"\"", "*", "?", "<", ">", "|", "\n", "\x1b"}) {
        const std::string dir = "D:\\SAVE" + std::string(c) + "X";
        tree.mkdir("d/SAVE" + std::string(c) + "X");
        EXPECT_THROW(copyListed({"C:\\PROJ\\A.PAS"}, dir, true, {}), ERefusedName) << dir;
        EXPECT_TRUE(tree.names("d/SAVE" + std::string(c) + "X").empty()) << dir;
    }
    CopyRunResult result;
    try {
        copyListed({"C:\\PROJ\\A.PAS", "C:\\PROJ\\B\"C.PAS"}, "D:\\SAVE", false, {}, result);
        ADD_FAILURE() << "no error";
    } catch (const ERefusedName&) {
        ADD_FAILURE() << "a file name is no destination directory";
    } catch (const EFCreateError& e) {
        EXPECT_STREQ(e.what(), "Cannot create file D:\\SAVE\\B\"C.PAS");
    }
    EXPECT_EQ(result.skipped, std::vector<std::string>{"D:\\SAVE\\A.PAS"});
    EXPECT_EQ(tree.names("d/save"), std::vector<std::string>{"A.PAS"});
}

// Names in the destination that merely look like what a run makes for a
// moment are the user's: a run removes nothing it did not make.
TEST_F(BackupRunTree, NamesThatLookLikeARunsOwnAreLeftAlone)
{
    const std::string ended = std::to_string(endedProcessId());
    tree.write("c/proj/A.PAS", "a");
    tree.write("d/save/~PB" + ended + "-0A1B2.TMP", "looks like half a copy");
    tree.write("d/save/~PB" + ended + "-photos/2026/IMG1.JPG", "a photo");
    tree.write("d/save/KEEP.PAS", "the user's");
    copyListed({"C:\\PROJ\\A.PAS"}, "D:\\SAVE", true, {});
    std::vector<std::string> kept{"A.PAS", "KEEP.PAS", "~PB" + ended + "-0A1B2.TMP", "~PB" + ended + "-photos"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(tree.names("d/save"), kept);
    EXPECT_EQ(tree.read("d/save/~PB" + ended + "-photos/2026/IMG1.JPG"), "a photo");
}

TEST(ZipNames, ArchiveNameAndConfirmation)
{
    struct Case {
        const char* project;
        const char* name;
    } cases[] = {
        {"C:\\PROJ\\MYAPP.DPR", "MYAPP.zip"},
        {"C:\\PROJ\\Project1.dpr", "Project1.zip"},
        {"C:\\PROJ.V2\\MAKEFILE", "MAKEFILE.zip"},
        {"C:\\PROJ\\MY.APP.DPR", "MY.APP.zip"},
    };
    for (const auto& c : cases) EXPECT_EQ(ArchiveName(c.project), c.name) << c.project;

    EXPECT_EQ(ArchivePath("C:\\SAVE", "MYAPP.zip"), "C:\\SAVE\\MYAPP.ZIP");
    EXPECT_EQ(ArchivePath("c:\\save\\", "myapp.zip"), "c:\\save\\MYAPP.ZIP");
    EXPECT_EQ(ZipConfirmation("d:\\save", "Project1.zip"),
              " Will shell to DOS to .ZIP the backup list to... \n\r\n\rD:\\SAVE\\PROJECT1.ZIP");
}

TEST(ZipNames, TheCommandLineShowsThePartsAndTheArgumentsKeepThemApart)
{
    EXPECT_EQ(ZipCommandLine("C:\\TOOLS", "-ex", "C:\\SAVE\\MYAPP.ZIP", "C:\\TOOLS\\temp\\~PB7-1\\*.*"),
              "C:\\TOOLS\\PKZ.BAT -m -ex C:\\SAVE\\MYAPP.ZIP C:\\TOOLS\\temp\\~PB7-1\\*.*");
    EXPECT_EQ(ZipCommandLine("Z:\\My Tools", "-es", "D:\\My Save\\A.ZIP", "Z:\\My Tools\\temp\\R\\*.*"),
              "\"Z:\\My Tools\\PKZ.BAT\" -m -es \"D:\\My Save\\A.ZIP\" \"Z:\\My Tools\\temp\\R\\*.*\"");

    // Each part is one argument, whatever it holds; an empty option is none.
    using Args = std::vector<std::string>;
    const struct {
        const char* compression;
        const char* archive;
        Args expected;
    } cases[] = {
        {"-ex", "D:\\SAVE\\A.ZIP", {"C:\\T\\PKZ.BAT", "-m", "-ex", "D:\\SAVE\\A.ZIP", "C:\\T\\temp\\R\\*.*"}},
        {"", "D:\\A.ZIP", {"C:\\T\\PKZ.BAT", "-m", "D:\\A.ZIP", "C:\\T\\temp\\R\\*.*"}},
        {" -ex -m x.zip ", "D:\\A.ZIP", {"C:\\T\\PKZ.BAT", "-m", "-ex -m x.zip", "D:\\A.ZIP", "C:\\T\\temp\\R\\*.*"}},
        {"-ei", "D:\\MY SAVE\\A $(rm -rf x) B.ZIP",
         {"C:\\T\\PKZ.BAT", "-m", "-ei", "D:\\MY SAVE\\A $(rm -rf x) B.ZIP", "C:\\T\\temp\\R\\*.*"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArchiverArguments("C:\\T", c.compression, c.archive, "C:\\T\\temp\\R\\*.*"), c.expected) << c.compression;
}

TEST_F(BackupRunTree, TheArchiverIsThereOnlyWithBothFiles)
{
    tree.mkdir("c/tools");
    EXPECT_FALSE(ArchiverPresent("C:\\TOOLS"));
    tree.write("c/tools/PKZ.BAT", "");
    EXPECT_FALSE(ArchiverPresent("C:\\TOOLS"));
    tree.write("c/tools/pkzip.exe", "");
    EXPECT_TRUE(ArchiverPresent("C:\\TOOLS"));
}
