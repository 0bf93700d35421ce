// Where ZIP packaging stages its copies: a directory of each run's own,
// beside the program or in the user's cache directory when the program's
// directory is not the user's to write; gone when the run is over, and
// removed by a later run when the run that made it died.
#include "core/backup/BackupRun.h"
#include "core/backup/Staging.h"
#include "support/backup_tree.h"
#include "support/mapped_drive.h"
#include "support/owners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using backup::StagingRun;

TEST(Staging, BesideTheProgramWhenWritableElseInTheUsersCache)
{
    MappedDrive drive;
    ::chmod(drive.root().c_str(), 0755);
    drive.write("prog/PKZ.BAT", "");
    drive.mkdir("cache");
    ::chown(drive.host("cache").c_str(), 65534, 65534);
    ::setenv("XDG_CACHE_HOME", drive.host("cache/xdg").c_str(), 1);

    EXPECT_EQ(backup::StagingDirectory("C:\\prog"), "C:\\prog\\temp");
    EXPECT_EQ(backup::StagingDirectory("C:"), "C:\\temp");
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";

    // A user who may not write the program's directory, as for an installed
    // copy, and whose cache directory is not there yet.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        const std::string staging = backup::StagingDirectory("C:\\prog");
        if (staging != "C:\\cache\\xdg\\pelbury\\temp") ::_exit(11);
        try {
            const StagingRun run("C:\\prog");
            if (dos::directoryPart(run.directory()) != staging + "\\") ::_exit(12);
        } catch (...) {
            ::_exit(13);
        }
        ::_exit(dos::directoryExists(staging) ? 0 : 14);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(dos::directoryExists("C:\\prog\\temp"));
    ::unsetenv("XDG_CACHE_HOME");
}

// An installed copy stages in the cache even where its directory may be
// written, as root may write /usr/lib/pelbury; a build tree's stays beside it.
TEST(Staging, AnInstalledProgramStagesInTheUsersCacheWhoeverRunsIt)
{
    MappedDrive drive;
    drive.write("build/PKZ.BAT", "");
    drive.write("usr/lib/pelbury/PKZ.BAT", "");
    drive.write(std::string("usr/lib/pelbury/") + backup::kInstalledMarker, "installed");
    ::setenv("XDG_CACHE_HOME", drive.host("cache").c_str(), 1);

    EXPECT_EQ(backup::StagingDirectory("C:\\build"), "C:\\build\\temp");
    EXPECT_EQ(backup::StagingDirectory("C:\\usr\\lib\\pelbury"), "C:\\cache\\pelbury\\temp");
    {
        const StagingRun run("C:\\usr\\lib\\pelbury");
        EXPECT_EQ(dos::directoryPart(run.directory()), "C:\\cache\\pelbury\\temp\\");
    }
    EXPECT_EQ(dos::findAll("C:\\usr\\lib\\pelbury\\*.*", dos::faAnyFile).size(), 2u) << "nothing made beside it";
    ::unsetenv("XDG_CACHE_HOME");
}

class StagingTree : public ::testing::Test {
protected:
    StagingTree()
    {
        tree.write("c/a/UNIT1.PAS", "from a");
        tree.write("c/b/UNIT1.PAS", "from b");
        tree.write("c/a/README", "no extension");
        tree.mkdir("c/tools");
    }
    BackupTree tree;
};

// Two runs at once never see each other's files; a run's directory holds
// only its own copies, each with the CRC of the bytes read, and goes with the run.
TEST_F(StagingTree, EachRunStagesIntoADirectoryOfItsOwn)
{
    {
        const StagingRun first("C:\\TOOLS");
        const StagingRun second("C:\\TOOLS");
        EXPECT_EQ(tree.names("c/tools"), std::vector<std::string>{"Temp"});
        EXPECT_NE(first.directory(), second.directory());
        EXPECT_EQ(dos::directoryPart(first.directory()), "C:\\TOOLS\\temp\\");
        EXPECT_EQ(first.pattern(), first.directory() + "\\*.*");
        EXPECT_EQ(first.stagedName("D:\\SRC/Unit1.pas"), first.directory() + "\\Unit1.pas");

        const auto made = first.stage({"C:\\B\\UNIT1.PAS", "C:\\A\\README"});
        second.stage({"C:\\A\\UNIT1.PAS"});
        const auto staged = first.staged();
        ASSERT_EQ(staged.size(), 2u);
        EXPECT_EQ(staged[0].name, "README");
        EXPECT_EQ(staged[1].name, "UNIT1.PAS");
        EXPECT_EQ(staged[1].size, 6);
        EXPECT_EQ(tree.read("c/tools/Temp/" + dos::fileNamePart(first.directory()) + "/UNIT1.PAS"), "from b");
        EXPECT_EQ(made[1].crc, 0xF90F65BBu);   // crc32 of "from b"
        EXPECT_EQ(made[1].listed, 0u);
        EXPECT_FALSE(made[1].changed);
        ASSERT_EQ(second.staged().size(), 1u);
        // What staging says it made is what the directory holds.
        ASSERT_EQ(made.size(), staged.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i].name, staged[i].name);
            EXPECT_EQ(made[i].size, staged[i].size);
        }

        // A file that cannot be staged stops the staging, and the run still
        // takes its directory with it.
        EXPECT_THROW(second.stage({"C:\\A\\GONE.PAS"}), EFOpenError);
    }
    EXPECT_TRUE(tree.names("c/tools/Temp").empty());

    {
        // Two files for one staged name are not made one silently.
        const StagingRun run("C:\\TOOLS");
        EXPECT_THROW(run.stage({"C:\\A\\UNIT1.PAS", "C:\\B\\UNIT1.PAS"}), EFCreateError);

        // Of several files that cannot be staged, the first in list order is named.
        std::vector<std::string> entries;
        for (int i = 0; i < 600; ++i) {
            const std::string name = (i % 150 == 149 ? "GONE" : "F") + std::to_string(i) + ".PAS";
            if (!name.starts_with("GONE")) tree.write("c/many/" + name, name);
            entries.push_back("C:\\MANY\\" + name);
        }
        try {
            run.stage(entries);
            ADD_FAILURE() << "no error";
        } catch (const EFOpenError& e) {
            EXPECT_NE(std::string(e.what()).find("GONE149.PAS"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(tree.names("c/tools/Temp").empty());

    // An existing "temp" in any case is used as it is.
    tree.mkdir("c/root/TEMP");
    { const StagingRun run("C:\\ROOT"); }
    EXPECT_EQ(tree.names("c/root"), std::vector<std::string>{"TEMP"});

    // A file in the way of the staging root is named in the error.
    tree.write("c/blocked/temp", "");
    try {
        const StagingRun run("C:\\BLOCKED");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("C:\\BLOCKED\\Temp"), std::string::npos) << e.what();
    }
}

// Sources named in another case than the host's, in a directory no lookup
// has listed yet, are found again and staged with the sizes they have; an
// empty list stages nothing.
TEST_F(StagingTree, SourcesInAnotherCaseAreStagedWithTheirSizesAndAnEmptyListWithNothing)
{
    tree.write("c/cased/Other.pas", "seven b");
    tree.write("c/cased/Mixed.Pas", "nine byte");
    const StagingRun run("C:\\TOOLS");
    std::int64_t heard = 0;
    const auto made = run.stage({"C:\\CASED\\OTHER.PAS", "C:\\CASED\\mixed.pas"},
                                [&](std::int64_t bytes) { heard += bytes; });
    const auto staged = run.staged();
    ASSERT_EQ(made.size(), 2u);
    ASSERT_EQ(staged.size(), 2u);
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].name, staged[i].name);
        EXPECT_EQ(made[i].size, staged[i].size) << made[i].name;
    }
    EXPECT_EQ(heard, 16);

    const StagingRun empty("C:\\TOOLS");
    EXPECT_TRUE(empty.stage({}).empty());
}

// A long flat list is spread over a few folders of the run's directory, each
// file in the folder its name picks whatever its case; the archiver's
// pattern, what staging says it made and what the directory holds name the
// files by their file names, as an unspread list's are. A short list, or
// one with folders kept, is not spread.
TEST_F(StagingTree, ALongFlatListIsSpreadOverFoldersAndNamedByItsFiles)
{
    std::vector<std::string> entries;
    for (int i = 0; i < 1200; ++i) {
        const std::string name = "F" + std::to_string(i) + (i % 2 ? ".PAS" : ".dfm");
        tree.write("c/long/" + name, name);
        entries.push_back("C:\\LONG\\" + name);
    }
    StagingRun run("C:\\TOOLS");
    run.check(entries);
    ASSERT_TRUE(run.spread());
    EXPECT_EQ(run.pattern(), run.directory() + "\\*.*");
    EXPECT_EQ(dos::directoryPart(run.stagedName("C:\\X\\f7.pas")), dos::directoryPart(run.stagedName("C:\\Y\\F7.PAS")));
    const auto made = run.stage(entries);
    const auto staged = run.staged();
    ASSERT_EQ(made.size(), entries.size());
    ASSERT_EQ(staged.size(), entries.size());
    const std::string host = dos::toHost(run.directory());
    std::size_t mostInAFolder = 0;
    for (const auto& e : fs::directory_iterator(host)) {
        ASSERT_TRUE(e.is_directory()) << e.path();
        mostInAFolder = std::max<std::size_t>(mostInAFolder, std::distance(fs::directory_iterator(e.path()), {}));
    }
    EXPECT_LE(mostInAFolder, entries.size() / 2);
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].name, staged[i].name);
        EXPECT_EQ(made[i].size, staged[i].size);
        EXPECT_EQ(made[i].name.find('/'), std::string::npos) << made[i].name;
        EXPECT_EQ(tree.read(dos::toHost(run.stagedName(entries[made[i].listed])).substr(tree.root().size() + 1)), made[i].name);
    }

    StagingRun shortList("C:\\TOOLS");
    shortList.check({entries.begin(), entries.begin() + 40});
    EXPECT_FALSE(shortList.spread());
    StagingRun kept("C:\\TOOLS", {true, false});
    kept.check(entries);
    EXPECT_FALSE(kept.spread());
}

// Removing what a run staged takes exactly those copies, spread over
// folders or not, with folders kept or not: a file the run did not stage
// stays where it is.
TEST_F(StagingTree, RemovingTheStagedCopiesTakesThoseAlone)
{
    struct Case {
        const char* what;
        int files;
        bool keepFolders;
        const char* extra;   // below the run's directory
    };
    const Case cases[] = {
        {"a short flat list", 30, false, "EXTRA.TXT"},
        {"a long flat list, spread", 700, false, "0/EXTRA.TXT"},
        {"folders kept", 700, true, "D1/EXTRA.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> entries;
        for (int i = 0; i < c.files; ++i) {
            const std::string folder = "D" + std::to_string(i % 3), name = "U" + std::to_string(i) + ".PAS";
            tree.write("c/rm/" + folder + "/" + name, name);
            entries.push_back("C:\\RM\\" + folder + "\\" + name);
        }
        StagingRun run("C:\\TOOLS", {c.keepFolders, false});
        run.check(entries);
        ASSERT_EQ(run.spread(), c.files > 512 && !c.keepFolders);
        const auto made = run.stage(entries);
        const auto listed = run.staged();
        ASSERT_EQ(listed.size(), made.size());
        for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(listed[i].folder, made[i].folder) << made[i].name;
        const std::string dir = dos::toHost(run.directory()).substr(tree.root().size() + 1);
        tree.write(dir + "/" + c.extra, "not staged");
        run.removeStaged(made);
        const auto left = run.staged();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(tree.read(dir + "/" + c.extra), "not staged");
        // A spread folder goes once its copies are gone, the one holding
        // something else stays.
        if (run.spread()) {
            std::vector<std::string> folders;
            for (const auto& e : fs::directory_iterator(tree.host(dir))) folders.push_back(e.path().filename().string());
            EXPECT_EQ(folders, std::vector<std::string>{"0"});
        }
        fs::remove_all(tree.host("c/rm"));
    }
}

TEST_F(StagingTree, StagedNamesNoDosPathCanHoldAreRefusedBeforeAnyCopy)
{
    StagingRun run("C:\\TOOLS");
    for (const char* entry : {"C:\\A\\X\"Y.PAS", "C:\\A\\*.*", "C:\\A\\Q?.PAS", "C:\\A\\", "C:\\A\\..", "C:\\A\\B|C"}) {
        try {
            run.check({"C:\\A\\UNIT1.PAS", entry});
            ADD_FAILURE() << entry;
        } catch (const backup::ERefusedName& e) {
            EXPECT_FALSE(e.destination());
            EXPECT_EQ(e.name(), entry);   // the user's file, not the staging path
        }
    }
    EXPECT_NO_THROW(run.check({"C:\\A\\UNIT1.PAS", "C:\\A\\-rf $(x) `y`;z.pas"}));
    EXPECT_TRUE(run.staged().empty());
}

// Two entries of one staged name would leave one copy for both: such a list
// is refused before anything is copied, naming the first entry in list
// order that repeats a name; with folders kept, names that differ in case
// are two.
TEST_F(StagingTree, EntriesSharingAStagedNameAreRefusedBeforeAnyCopy)
{
    for (const char* file : {"c/a/Z.PAS", "c/a/y.pas", "c/a/Y.PAS", "c/b/Y.PAS", "c/b/Z.PAS", "c/a/b/UNIT1.PAS"})
        tree.write(file, file);
    struct Case {
        std::vector<std::string> entries;
        bool keepFolders;
        const char* repeated;   // the entry named; nullptr: staged
    };
    const std::vector<Case> cases = {
        {{"C:\\A\\UNIT1.PAS", "C:\\B\\UNIT1.PAS"}, false, "C:\\B\\UNIT1.PAS"},
        {{"C:\\A\\Z.PAS", "C:\\A\\y.pas", "C:\\B\\Y.PAS", "C:\\B\\Z.PAS"}, false, "C:\\B\\Y.PAS"},
        {{"C:\\A\\y.pas", "C:\\A\\Y.PAS"}, true, nullptr},
        {{"C:\\A\\UNIT1.PAS", "C:\\A\\B\\UNIT1.PAS", "C:\\A\\UNIT1.PAS"}, true, "C:\\A\\UNIT1.PAS"},
    };
    for (const Case& c : cases) {
        StagingRun run("C:\\TOOLS", {c.keepFolders, false});
        run.check(c.entries);
        if (!c.repeated) {
            EXPECT_EQ(run.stage(c.entries).size(), c.entries.size());
            continue;
        }
        try {
            run.stage(c.entries);
            ADD_FAILURE() << c.repeated;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create file " + run.stagedName(c.repeated) + ": another file of the list is staged there");
        }
        EXPECT_TRUE(run.staged().empty()) << c.repeated;
    }
}

namespace {

// Runs `body` in a child process that then dies without a word, as a run
// killed there would; the child's exit status.
template <typename Body>
int inDyingProcess(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// What a run that died left is put right from its journal alone: the
// temporary files it names go, the archive it kept aside is back under its
// name (though it was damaged in place), its directory and journal go. Names
// that merely look like ours, in the destination or in the staging root,
// stay; a folder in the root that no journal proves a run's own is named
// once; a live run's directory stays.
TEST_F(StagingTree, ALaterRunPutsRightExactlyWhatADeadRunsJournalNames)
{
    tree.write("d/save/MYAPP.ZIP", "the previous archive");
    tree.write("d/save/~PB4000000-photos/2026/IMG1.JPG", "a photo");
    tree.write("d/save/~PB4000001-keep.txt", "the user's");
    tree.write("c/tools/Temp/~PB4000002-photos/IMG2.JPG", "another photo");
    tree.write("c/tools/Temp/OLD.PAS", "left by an older version");
    std::string deadRun;
    ASSERT_EQ(inDyingProcess([&] {
                  dos::PrivateDirectory run;
                  if (run.create("C:\\TOOLS\\Temp") != dos::Ok) return 10;
                  dos::KeptFile kept;
                  if (kept.keep("D:\\SAVE\\MYAPP.ZIP") != dos::Ok) return 11;
                  tree.write("d/save/MYAPP.ZIP", "garbage written in place");
                  kept.noteReplacement();
                  dos::File half;
                  std::string temp;
                  if (half.createTemp("D:\\SAVE\\UNIT1.PAS", temp) != dos::Ok || half.write("half", 4) != 4) return 12;
                  if (half.flush() != dos::Ok) return 13;
                  ::_exit(0);   // dies with the handles open and nothing settled
              }),
              0);
    for (const std::string& name : tree.names("c/tools/Temp"))
        if (name.ends_with(".JNL")) deadRun = name.substr(0, name.size() - 4);
    ASSERT_FALSE(deadRun.empty());
    EXPECT_EQ(tree.names("d/save").size(), 5u);   // the copy kept aside and the half copy besides
    // A copy of the journal under another run's name proves nothing.
    const std::string copied = "~PB" + std::to_string(endedProcessId()) + "-7";
    fs::copy_file(tree.host("c/tools/Temp/" + deadRun + ".JNL"), tree.host("c/tools/Temp/" + copied + ".JNL"));
    tree.mkdir("c/tools/Temp/" + copied);

    std::vector<std::string> notices;
    const auto heard = [&](const std::string& text) { notices.push_back(text); };
    const StagingRun alive("C:\\TOOLS", {}, heard);
    {
        const StagingRun later("C:\\TOOLS", {}, heard);
        EXPECT_EQ(tree.read("d/save/MYAPP.ZIP"), "the previous archive");
        EXPECT_EQ(tree.names("d/save"),
                  (std::vector<std::string>{"MYAPP.ZIP", "~PB4000000-photos", "~PB4000001-keep.txt"}));
        EXPECT_EQ(tree.read("d/save/~PB4000000-photos/2026/IMG1.JPG"), "a photo");
        EXPECT_EQ(tree.read("c/tools/Temp/~PB4000002-photos/IMG2.JPG"), "another photo");
        std::vector<std::string> root{"OLD.PAS", "~PB4000002-photos", copied, copied + ".JNL"};
        for (const StagingRun* run : {&alive, &later}) {
            root.push_back(dos::fileNamePart(run->directory()));
            root.push_back(dos::fileNamePart(run->directory()) + ".JNL");
        }
        std::sort(root.begin(), root.end());
        EXPECT_EQ(tree.names("c/tools/Temp"), root);
    }
    ASSERT_EQ(notices.size(), 2u);
    const std::string told = notices[0] + "\n" + notices[1];
    EXPECT_NE(told.find("C:\\TOOLS\\temp\\~PB4000002-photos"), std::string::npos) << told;
    EXPECT_NE(told.find("C:\\TOOLS\\temp\\" + copied), std::string::npos) << told;
    // Named once a process, however many runs see it.
    notices.clear();
    { const StagingRun again("C:\\TOOLS", {}, heard); }
    EXPECT_TRUE(notices.empty());
}
