#include "platform/testing/faults.h"
#include "core/helpers/Helpers.h"
#include "core/backup/CopyEngine.h"
#include "platform/dos/dos.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <set>
#include <vector>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Builds repeatable test bytes. i * 131 repeats every 256 bytes, so on its own it would make all
// 8192-byte blocks identical; adding i / 8192 shifts each block by one. With seed 1, byte 0 is 7
// and byte 8192 is 8, so a repeated or swapped block shows up in a comparison.
std::string pattern(std::size_t size, unsigned seed)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 8192) & 0xFF);
    return s;
}

// A temp tree mapped as drive C:, with host-side helpers to set it up and
// inspect it behind the program's back.
class TempDrive : public ::testing::Test, protected TempTree {
protected:
    TempDrive() : TempTree("pelbury-helpers", driveC) {}
    // Armed faults belong to the dos layer and not to the fixture, so they are cleared on both
    // sides of a test.
    void SetUp() override { dos::clearFaults(); }
    void TearDown() override { dos::clearFaults(); }
    // Returns a set, so comparisons do not depend on listing order. Subdirectories count as names
    // too.
    std::set<std::string> names() const
    {
        const std::vector<std::string> listed = TempTree::names("");
        return {listed.begin(), listed.end()};
    }

    // Compares a host file with the bytes it should hold, without dumping them.
    ::testing::AssertionResult holds(const std::string& rel, const std::string& bytes) const
    {
        const std::string actual = read(rel);
        if (actual == bytes) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << rel << " holds " << actual.size() << " bytes, not the expected "
                                             << bytes.size() << (actual.size() == bytes.size() ? " (content differs)" : "");
    }

};

using FileSizeByNameTest = TempDrive;
using CopyFileTest = TempDrive;

TEST_F(FileSizeByNameTest, SizeOfFirstMatchOrMinusOne)
{
    write("EMPTY.DAT", "");
    write("FIVE.DAT", "12345");
    write("WA.TXT", "abc");
    write("WB.TXT", "abcdefg");
    write(".HIDDEN", "xy");
    fs::create_directory(host("SUB"));
    write("SUB/INNER.TXT", "1234567890");

    // A size of -1 means nothing matched, which keeps a missing file apart from an empty one at 0.
    // A directory also gives 0. Patterns give the size of WA.TXT, 3, and not the 10 that both
    // matches add up to.
    struct Case {
        const char* name;
        std::int64_t size;
    };
    const Case cases[] = {
        {"C:\\MISSING.DAT", -1},
        {"C:\\NODIR\\FIVE.DAT", -1},
        {"Q:\\FIVE.DAT", -1},   // drive not mapped
        {"C:\\EMPTY.DAT", 0},
        {"c:\\five.dat", 5},
        {"C:/SUB/../FIVE.DAT", 5},
        {"C:\\W*.TXT", 3},
        {"C:\\W?.*", 3},
        {"C:\\.HIDDEN", 2},
        {"C:\\SUB", 0},
        {"C:\\SUB\\INNER.TXT", 10},
    };
    for (const Case& c : cases) EXPECT_EQ(FileSizeByName(c.name), c.size) << c.name;

    // Moves the current directory so that the names below, which have no drive or root, must be
    // resolved from SUB.
    ASSERT_EQ(dos::changeDirectory("C:\\SUB"), dos::Ok);
    EXPECT_EQ(FileSizeByName("INNER.TXT"), 10);
    EXPECT_EQ(FileSizeByName("..\\FIVE.DAT"), 5);
}

// A list long enough to be measured on several threads adds up as the
// names one by one do: patterns, missing files, directories, links, a FIFO,
// hidden files and odd names included, and files spread over more
// directories than a run of stats keeps open.
TEST_F(FileSizeByNameTest, TotalOfALongListMatchesTheSizesOneByOne)
{
    write("FIVE.DAT", "12345");
    write("WA.TXT", "abc");
    write("Mixed.Pas", "1234567");
    write(".HIDDEN.PAS", "12");
    fs::create_directory(host("SUB"));
    fs::create_directory(host("A B $(X) *"));
    write("A B $(X) */-Q\"U.PAS", "1234");
    fs::create_symlink("FIVE.DAT", host("LINK.DAT"));
    fs::create_symlink("NOWHERE.DAT", host("DANGLING.DAT"));
    fs::create_directory_symlink("SUB", host("LSUB"));
    write("SUB/IN.DAT", "123456789");
    ASSERT_EQ(::mkfifo(host("PIPE.DAT").c_str(), 0600), 0);
    std::vector<std::string> kinds = {"C:\\FIVE.DAT",    "c:\\mixed.pas",   "C:\\W*.TXT",         "C:\\MISSING.DAT",
                                      "C:\\SUB",         "Q:\\FIVE.DAT",    "C:\\SUB\\..\\WA.TXT",  "C:\\.HIDDEN.PAS",
                                      "C:\\LINK.DAT",    "C:\\DANGLING.DAT", "C:\\PIPE.DAT",       "C:\\LSUB\\IN.DAT",
                                      "C:\\A B $(X) *\\-Q\"U.PAS", "C:\\", "C:\\SUB\\",    "C:\\NODIR\\FIVE.DAT",
                                      "C:\\*.DAT",       "C:\\SUB\\*",      "C:\\NONE*.X",        "C:\\D1?\\F.DAT",
                                      "C:\\SUB\\.",      "C:\\LSUB\\..\\FIVE.DAT"};
    write("F.DAT", std::string(23, 'x'));   // what a look in the wrong directory would find
    for (int d = 0; d < 300; ++d) {
        fs::create_directory(host("D" + std::to_string(d)));
        write("D" + std::to_string(d) + "/F.DAT", std::string(std::size_t(d % 7), 'x'));
        kinds.push_back("C:\\D" + std::to_string(d) + "\\F.DAT");
    }
    for (const std::size_t count : {kinds.size(), std::size_t(5000)}) {
        std::vector<std::string> names;
        std::int64_t expected = 0;
        for (std::size_t i = 0; i < count; ++i) {
            names.push_back(kinds[i % kinds.size()]);
            expected += std::max<std::int64_t>(FileSizeByName(names.back()), 0);
        }
        EXPECT_EQ(TotalSizeByName(names), expected) << count << " names";
    }
    EXPECT_EQ(TotalSizeByName(std::vector<std::string>{}), 0);
}

TEST_F(FileSizeByNameTest, LargeSparseFileKeepsItsSize)
{
    // 3221225477 bytes, past the signed 32-bit maximum of 2147483647, so a size squeezed through a
    // 32-bit int would come out negative. truncate sets the length without writing the data.
    const std::int64_t size = 3LL * 1024 * 1024 * 1024 + 5;
    write("BIG.DAT", "");
    ASSERT_EQ(truncate(host("BIG.DAT").c_str(), size), 0);
    EXPECT_EQ(FileSizeByName("C:\\BIG.DAT"), size);
}

TEST_F(CopyFileTest, CopiesWholeFilesOfAnySize)
{
    // Around the block size, and larger than the layer's buffers.
    for (std::size_t size : {0u, 1u, 8191u, 8192u, 8193u, 3u * 8192 + 17, 300000u}) {
        // From the second size on, DST.DAT still holds the previous round's copy, so this also
        // covers replacing a shorter file.
        const std::string bytes = pattern(size, static_cast<unsigned>(size));
        write("SRC.DAT", bytes);
        CopyFile("C:\\SRC.DAT", "C:\\DST.DAT");
        EXPECT_TRUE(holds("DST.DAT", bytes)) << size;
        EXPECT_EQ(names(), (std::set<std::string>{"SRC.DAT", "DST.DAT"})) << size;
    }
}

TEST_F(CopyFileTest, ShorterSourceReplacesLongerDestination)
{
    // A copy that wrote over the old file without cutting it would leave 19995 old bytes behind
    // the new 5.
    write("DST.DAT", pattern(20000, 1));
    write("SRC.DAT", "short");
    CopyFile("C:\\SRC.DAT", "C:\\DST.DAT");
    EXPECT_TRUE(holds("DST.DAT", "short"));
}

TEST_F(CopyFileTest, DestinationIsOrdinaryAndDatedNow)
{
    write("SRC.DAT", "data");
    // The source is made read-only and old so that a mode or date carried over to the copy is
    // noticed.
    ASSERT_EQ(chmod(host("SRC.DAT").c_str(), 0444), 0);
    const timeval old[2] = {{978307200, 0}, {978307200, 0}};   // 2001
    ASSERT_EQ(utimes(host("SRC.DAT").c_str(), old), 0);
    // Fixes the expected mode whatever the caller's mask: 0666 without 022 is 0644. The mask is
    // process-wide, so it is put back right after the copy.
    const mode_t oldMask = umask(022);
    const std::time_t before = std::time(nullptr);

    CopyFile("C:\\SRC.DAT", "C:\\DST.DAT");
    umask(oldMask);

    struct stat st {};
    ASSERT_EQ(::stat(host("DST.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // One second of slack, since the file's time stamp and time() may be rounded differently.
    EXPECT_GE(st.st_mtime, before - 1);
    const auto entry = dos::stat("C:\\DST.DAT");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->attr & (dos::faReadOnly | dos::faHidden | dos::faDirectory), 0);
}

TEST_F(CopyFileTest, MissingSourceRaisesOpenErrorAndCreatesNothing)
{
    try {
        CopyFile("C:\\nope.dat", "C:\\DST.DAT");
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file C:\\nope.dat");
    }
    EXPECT_TRUE(names().empty());
}

TEST_F(CopyFileTest, UncreatableDestinationRaisesCreateError)
{
    write("SRC.DAT", "data");
    fs::create_directory(host("SUB"));
    // In turn a missing parent directory, a name already taken by a directory, and a drive that is
    // not mapped.
    for (const char* dest : {"C:\\NODIR\\DST.DAT", "C:\\SUB", "Q:\\DST.DAT"}) {
        try {
            CopyFile("C:\\SRC.DAT", dest);
            ADD_FAILURE() << "no exception for " << dest;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.what(), "Cannot create file " + std::string(dest));
        }
        EXPECT_EQ(names(), (std::set<std::string>{"SRC.DAT", "SUB"})) << dest;
        // Shows that a directory given as destination is refused, not taken as a place to put
        // SRC.DAT.
        EXPECT_TRUE(fs::is_empty(host("SUB"))) << dest;
    }
}

// Replacing by rename must not get past a destination the user may not write.
TEST_F(CopyFileTest, ReadOnlyDestinationRaisesCreateErrorAndKeepsIt)
{
    write("SRC.DAT", "new");
    write("DST.DAT", "old");
    ASSERT_EQ(chmod(host("DST.DAT").c_str(), 0444), 0);
    // Reports by number because the result may have to cross a process boundary as an exit status:
    // 0 copied, 1 refused as expected, 2 any other exception. Below, 3 means the child could not
    // change user and 4 that it did not exit normally.
    const auto attempt = [] {
        try {
            CopyFile("C:\\SRC.DAT", "C:\\DST.DAT");
            return 0;
        } catch (const EFCreateError&) {
            return 1;
        } catch (...) {
            return 2;
        }
    };
    int outcome = 0;
    if (geteuid() != 0) {
        outcome = attempt();
    } else {
        // Mode bits bind no one as root: copy as an ordinary user instead.
        ASSERT_EQ(chmod(root().c_str(), 0777), 0);
        // The temp directory is open to everyone by now, so the refusal has to come from DST.DAT's
        // own mode and not from the directory. The change of user happens in a child because the
        // test process could not take its root rights back.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The group goes first, since setgid is no longer permitted once the user is
            // unprivileged. _exit keeps the child from returning into the test runner and from
            // flushing output buffers it inherited.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            _exit(attempt());
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        outcome = WIFEXITED(status) ? WEXITSTATUS(status) : 4;
    }
    EXPECT_EQ(outcome, 1);
    EXPECT_TRUE(holds("DST.DAT", "old"));
    EXPECT_EQ(names(), (std::set<std::string>{"SRC.DAT", "DST.DAT"}));
}

TEST_F(CopyFileTest, CopyOntoItselfRaisesCreateErrorAndKeepsSource)
{
    const std::string bytes = pattern(50000, 3);
    write("SRC.DAT", bytes);
    fs::create_directory(host("SUB"));
    // The five destinations below all reach the same file. Case, "..", and the symbolic link can
    // be seen through by resolving the path, but the hard link is a separate name, so it takes a
    // comparison of the files themselves.
    fs::create_symlink(host("SRC.DAT"), host("LINK.DAT"));
    fs::create_hard_link(host("SRC.DAT"), host("HARD.DAT"));
    const std::set<std::string> before = names();

    for (const char* dest : {"C:\\SRC.DAT", "c:\\Src.dat", "C:\\SUB\\..\\SRC.DAT", "C:\\LINK.DAT", "C:\\HARD.DAT"}) {
        try {
            CopyFile("C:\\SRC.DAT", dest);
            ADD_FAILURE() << "no exception for " << dest;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.what(), "Cannot create file " + std::string(dest));
        }
        EXPECT_TRUE(holds("SRC.DAT", bytes)) << dest;
        EXPECT_EQ(names(), before) << dest;
        EXPECT_TRUE(fs::is_symlink(host("LINK.DAT"))) << dest;
    }
}

// A failed copy never passes as complete, keeps the older destination and
// leaves no temporary file.
TEST_F(CopyFileTest, FaultsKeepAnOldDestinationAndLeaveNoNewOne)
{
    const std::string oldBytes = pattern(70000, 5);
    const std::string newBytes = pattern(3 * 8192 + 100, 6);
    struct Case {
        const char* what;
        // Selects the injector and also the expected exception type: EFWriteError for write
        // faults, another EStreamError for read faults.
        bool write;
        int nth;
        int error;
        const char* message;
    };
    const Case cases[] = {
        {"disk full on first write", true, 1, dos::DiskFull, "Cannot write file C:\\DST.DAT, the disk is full"},
        {"disk full later", true, 3, dos::DiskFull, "Cannot write file C:\\DST.DAT, the disk is full"},
        {"write fault", true, 2, dos::WriteFault, "Cannot write file C:\\DST.DAT"},
        {"read fault on first read", false, 1, dos::ReadFault, "Error reading file C:\\SRC.DAT"},
        {"read fault mid-file", false, 2, dos::ReadFault, "Error reading file C:\\SRC.DAT"},
    };
    for (const bool older : {true, false})
    for (const Case& c : cases) {
        SCOPED_TRACE(older ? "over an older copy" : "to a new name");
        // Both files are set up afresh each round, so one case cannot affect the next. The source
        // is 24676 bytes, three full 8192-byte blocks and 100 more, which leaves room for faults
        // after the first transfer.
        write("SRC.DAT", newBytes);
        if (older) write("DST.DAT", oldBytes);
        else fs::remove(host("DST.DAT"));
        if (c.write)
            dos::injectWriteFault(c.nth, c.error);
        else
            dos::injectReadFault(c.nth, c.error);
        try {
            CopyFile("C:\\SRC.DAT", "C:\\DST.DAT");
            ADD_FAILURE() << "no exception: " << c.what;
        } catch (const EStreamError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
            EXPECT_EQ(dynamic_cast<const EFWriteError*>(&e) != nullptr, c.write) << c.what;
        }
        // Disarms a fault that was never reached, which could otherwise strike in the next round.
        dos::clearFaults();
        if (older) {
            EXPECT_TRUE(holds("DST.DAT", oldBytes)) << c.what;
        }
        EXPECT_TRUE(holds("SRC.DAT", newBytes)) << c.what;
        const std::set<std::string> left = older ? std::set<std::string>{"SRC.DAT", "DST.DAT"} : std::set<std::string>{"SRC.DAT"};
        EXPECT_EQ(names(), left) << c.what;
    }
}

// A real short disk: the host refuses to grow files past a limit. A small copy
// fails only when its buffered bytes are pushed out at close, a large one
// while it is being written.
TEST_F(CopyFileTest, HostWriteLimitKeepsAnOldDestinationAndLeavesNoNewOne)
{
    const std::string oldBytes = pattern(1000, 7);
    for (const bool older : {true, false})
    for (std::size_t size : {60000u, 500000u}) {
        SCOPED_TRACE(older ? "over an older copy" : "to a new name");
        const std::string newBytes = pattern(size, 8);
        // Has to come before the limit is lowered, because the limit binds this process too and
        // both sizes exceed it.
        write("SRC.DAT", newBytes);
        if (older) write("DST.DAT", oldBytes);
        else fs::remove(host("DST.DAT"));

        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        // Lowers only the soft limit; the hard one stays, so the old value can be restored without
        // privileges.
        limited.rlim_cur = 50000;
        // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails
        // with an error that CopyFile can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        bool raised = false;
        try {
            CopyFile("C:\\SRC.DAT", "C:\\DST.DAT");
        } catch (const EFWriteError& e) {
            raised = true;
            EXPECT_STREQ(e.what(), "Cannot write file C:\\DST.DAT, the disk is full") << size;
        }
        // Restored before the checks, so that the test's own output is not held to the limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_TRUE(raised) << size;
        if (older) {
            EXPECT_TRUE(holds("DST.DAT", oldBytes)) << size;
        }
        const std::set<std::string> left = older ? std::set<std::string>{"SRC.DAT", "DST.DAT"} : std::set<std::string>{"SRC.DAT"};
        EXPECT_EQ(names(), left) << size;
    }
}

} // namespace
