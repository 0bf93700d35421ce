// A file kept aside while something else may replace it, and a name one
// process at a time works on.
#include "platform/dos/dos.h"
#include "support/backup_tree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::int64_t modified(const std::string& host)
{
    struct stat st {};
    ::stat(host.c_str(), &st);
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

// Kept as a copy of its own, the file comes back byte for byte, with its
// time and permissions, whether its name was written in place, replaced or
// removed meanwhile; accepted, the replacement stays and the copy goes.
// With nothing there to keep, a file that took the name goes again.
TEST(KeptFile, ComesBackWhateverWasDoneToItsNameUnlessItsReplacementIsAccepted)
{
    BackupTree tree;
    const std::string host = tree.host("d/A.ZIP");
    struct Case {
        void (*damage)(const std::string& host);
        unsigned mode;   // the previous archive's, its copy's from the start
    };
    const Case cases[] = {
        {+[](const std::string& h) { std::FILE* f = std::fopen(h.c_str(), "r+"); std::fputs("XXXX", f); std::fclose(f); },
         0640},
        {+[](const std::string& h) { std::rename((h + ".new").c_str(), h.c_str()); }, 0400},
        {+[](const std::string& h) { std::remove(h.c_str()); }, 0604},
    };
    for (const Case& c : cases) {
        tree.write("d/A.ZIP", "the previous archive");
        tree.write("d/A.ZIP.new", "a doubtful one");
        ::chmod(host.c_str(), c.mode);
        const std::int64_t time = modified(host);
        {
            dos::KeptFile kept;
            ASSERT_EQ(kept.keep("D:\\a.zip"), dos::Ok);
            const std::string aside = "d/" + dos::fileNamePart(kept.aside());
            EXPECT_EQ(tree.read(aside), "the previous archive");
            EXPECT_EQ(fs::status(tree.host(aside)).permissions() & fs::perms::all, fs::perms(c.mode));
            c.damage(host);
        }
        EXPECT_EQ(tree.read("d/A.ZIP"), "the previous archive");
        EXPECT_EQ(modified(host), time);
        EXPECT_EQ(fs::status(host).permissions() & fs::perms::all, fs::perms(c.mode));
        fs::remove(host + ".new");
        EXPECT_EQ(tree.names("d"), std::vector<std::string>{"A.ZIP"});
    }
    {
        dos::KeptFile kept;
        ASSERT_EQ(kept.keep("D:\\A.ZIP"), dos::Ok);
        tree.write("d/A.ZIP.new", "the good new one");
        std::rename((host + ".new").c_str(), host.c_str());
        EXPECT_TRUE(kept.replaced());
        kept.accept();
    }
    EXPECT_EQ(tree.read("d/A.ZIP"), "the good new one");
    EXPECT_EQ(tree.names("d"), std::vector<std::string>{"A.ZIP"});
    fs::remove(host);
    {
        dos::KeptFile kept;
        ASSERT_EQ(kept.keep("D:\\A.ZIP"), dos::Ok);
        EXPECT_TRUE(kept.aside().empty());
        tree.write("d/A.ZIP", "a doubtful first one");
    }
    EXPECT_TRUE(tree.names("d").empty());
}

// One process at a time holds a name, however it is spelled; a process that
// dies lets go of it, and nothing of the lock is left once it is let go.
TEST(NameLock, OneProcessAtATimeHoldsAName)
{
    BackupTree tree;
    tree.mkdir("c/temp");
    tree.mkdir("d/save");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        dos::NameLock lock;
        const char held = lock.tryAcquire("C:\\TEMP", "D:\\SAVE\\MYAPP.ZIP") == dos::Ok ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    dos::NameLock lock;
    EXPECT_EQ(lock.tryAcquire("C:\\TEMP", "D:\\save\\myapp.zip"), dos::AccessDenied);
    EXPECT_EQ(lock.tryAcquire("C:\\TEMP", "D:\\SAVE\\OTHER.ZIP"), dos::Ok);
    lock.release();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_EQ(lock.tryAcquire("C:\\TEMP", "D:\\save\\MyApp.Zip"), dos::Ok);
    EXPECT_TRUE(lock.locks(tree.host("d/save/MYAPP.ZIP")));
    lock.release();
    EXPECT_TRUE(tree.names("c/temp").empty());
    ::close(ready[0]);
    ::close(ready[1]);
}
