// Buffered file handles, deferred write failures, temporary files, atomic replacement.
#include "platform/testing/faults.h"
#include "platform/dos/dos.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A temp tree mapped as drive T.
class DosFile : public ::testing::Test, protected TempTree {
protected:
    // The mapping is given as a function of the tree because it contains the root directory, which
    // the base class supplies.
    DosFile() : TempTree("pelbury-dos", [](const TempTree& t) { return "T=" + t.root(); }) {}
    // Injected faults are counted across handles and outlast a test that stops at a failed ASSERT.
    // Clearing them here keeps them from striking the next one.
    void TearDown() override { dos::clearFaults(); }
};

// The fixed seed gives the same bytes on each run. Since they follow no pattern, a block that is
// lost, doubled or out of place shows in the comparison.
std::string noise(std::size_t n)
{
    std::mt19937 gen(42);
    std::string s(n, '\0');
    for (char& c : s) c = char(gen());
    return s;
}

TEST_F(DosFile, BufferedIoAcrossBufferBoundaries)
{
    // Three full blocks of 262,144 bytes and a rest, 798,777 bytes in all, so the end does not
    // fall on a boundary.
    const std::string data = noise(3 * 262144 + 12345);
    struct Case {
        std::size_t writeBlock, readBlock;
    };
    // The sizes lie one below, on and one above 262,144, and far from it on both sides; a write
    // block of 1 << 20 takes the whole text in one call. Read blocks of 3 and 1 divide 798,777
    // evenly, so there the last full read is followed by one that returns 0.
    const Case cases[] = {
        {8192, 8192}, {1, 4096}, {262143, 262145}, {262144, 1}, {1 << 20, 100000}, {7, 262144}, {data.size(), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.writeBlock << "/" << c.readBlock);
        dos::File out;
        ASSERT_EQ(out.create("T:\\DATA.BIN"), dos::Ok);
        for (std::size_t at = 0; at < data.size(); at += c.writeBlock) {
            const auto n = std::int64_t(std::min(c.writeBlock, data.size() - at));
            ASSERT_EQ(out.write(data.data() + at, n), n);
        }
        // Asked before the close, so bytes that are still in the buffer have to be counted.
        EXPECT_EQ(out.size(), std::int64_t(data.size()));
        ASSERT_EQ(out.close(), dos::Ok);
        ASSERT_EQ(read("DATA.BIN"), data);

        dos::File in;
        ASSERT_EQ(in.open("t:\\data.bin", dos::File::Read), dos::Ok);
        std::string back;
        std::vector<char> buf(c.readBlock);
        // A read gives fewer bytes than asked only at the end, so a short count ends the loop and
        // a full one never does, even if it happened to reach the last byte.
        for (;;) {
            const std::int64_t n = in.read(buf.data(), std::int64_t(buf.size()));
            ASSERT_GE(n, 0);
            back.append(buf.data(), std::size_t(n));
            if (n < std::int64_t(buf.size())) break;   // short only at the end
        }
        EXPECT_EQ(in.read(buf.data(), 1), 0);
        EXPECT_EQ(back, data);
    }
}

// A short count marks the end of the file as it was; asking again looks
// again, so a file that grows is read on.
TEST_F(DosFile, ReadOnPastAnEndThatMoved)
{
    write("grow.txt", "abc");
    dos::File f;
    ASSERT_EQ(f.open("T:\\GROW.TXT", dos::File::Read), dos::Ok);
    char buf[16];
    ASSERT_EQ(f.read(buf, 16), 3);
    // Appended past the handle, directly on the host. The temporary stream is destroyed at the end
    // of the statement, so the bytes are in the file before the next read.
    std::ofstream(host("grow.txt"), std::ios::app) << "de";
    ASSERT_EQ(f.read(buf, 16), 2);
    EXPECT_EQ(std::string(buf, 2), "de");
    EXPECT_EQ(f.read(buf, 16), 0);
}

TEST_F(DosFile, ReadThenWriteKeepsThePosition)
{
    // Reading "012" leaves the position at 3, whatever more was read ahead. "AB" goes to 3 and 4,
    // the next read gives "56" from 5 and 6, and "Z" goes to 7, which makes 012AB56Z89. A write at
    // the end of the read-ahead would land elsewhere.
    write("f.txt", "0123456789");
    dos::File f;
    ASSERT_EQ(f.open("T:\\F.TXT", dos::File::ReadWrite), dos::Ok);
    char buf[4] = {};
    ASSERT_EQ(f.read(buf, 3), 3);
    ASSERT_EQ(f.write("AB", 2), 2);
    ASSERT_EQ(f.read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "56");
    ASSERT_EQ(f.write("Z", 1), 1);
    EXPECT_EQ(f.size(), 10);
    ASSERT_EQ(f.close(), dos::Ok);
    EXPECT_EQ(read("f.txt"), "012AB56Z89");

    // Opening for writing does not truncate.
    ASSERT_EQ(f.open("T:\\F.TXT", dos::File::Write), dos::Ok);
    ASSERT_EQ(f.write("x", 1), 1);
    ASSERT_EQ(f.close(), dos::Ok);
    EXPECT_EQ(read("f.txt"), "x12AB56Z89");
}

TEST_F(DosFile, DeferredWriteFailureSurfacesByClose)
{
    const std::string block(8192, 'b');
    struct Case {
        int nth;
        int error;
        std::vector<std::int64_t> writes;   // sizes; negative: that call is expected to fail
        bool flushBeforeClose;
        int rc;                             // from flush, else from close
    };
    // The count is of calls to write, not of trips to the host. In the first case four calls of
    // 8192 bytes fit into the buffer and succeed, the third carries the fault, and close is the
    // first to report it. In the third case the 300,000 bytes no longer fit, so the call itself
    // fails, and the one-byte write after it fails too: once met, the error stays with the handle.
    const std::vector<Case> cases = {
        {3, dos::DiskFull, {8192, 8192, 8192, 8192}, false, dos::DiskFull},   // accepted, failed at close
        {1, dos::WriteFault, {100}, true, dos::WriteFault},                   // flush reports it
        {1, dos::DiskFull, {8192, -300000, -1}, false, dos::DiskFull},        // reaching the host fails the call
        {2, dos::DiskFull, {100, -300000}, false, dos::DiskFull},
        {5, dos::DiskFull, {100, 100}, false, dos::Ok},                       // never reached
    };
    const std::string big(300000, 'B');
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        dos::injectWriteFault(c.nth, c.error);
        dos::File f;
        ASSERT_EQ(f.create("T:\\OUT.BIN"), dos::Ok);
        for (const std::int64_t w : c.writes) {
            const std::int64_t n = w < 0 ? -w : w;
            // A negative size marks a call that must fail; its amount is still what gets written.
            EXPECT_EQ(f.write(big.data(), n), w < 0 ? -1 : n);
            if (w < 0) {
                EXPECT_EQ(f.lastError(), c.error);
            }
        }
        const int rc = c.flushBeforeClose ? f.flush() : f.close();
        EXPECT_EQ(rc, c.rc);
        if (c.flushBeforeClose) {
            // A failed flush does not use the error up: close reports it again, and closes the
            // handle all the same.
            EXPECT_EQ(f.close(), c.rc);
        }
        EXPECT_FALSE(f.isOpen());
        dos::clearFaults();
    }

    // Calls are counted across every handle.
    dos::injectWriteFault(2, dos::DiskFull);
    dos::File a, b;
    ASSERT_EQ(a.create("T:\\A"), dos::Ok);
    ASSERT_EQ(b.create("T:\\B"), dos::Ok);
    EXPECT_EQ(a.write(block.data(), 10), 10);
    EXPECT_EQ(b.write(block.data(), 10), 10);
    // The second call was b's, so b has the error although a is closed, and its buffer written
    // out, first.
    EXPECT_EQ(a.close(), dos::Ok);
    EXPECT_EQ(b.close(), dos::DiskFull);
}

TEST_F(DosFile, ReadFaultFailsTheCall)
{
    write("in.txt", "abcdef");
    dos::injectReadFault(2, dos::ReadFault);
    dos::File f;
    ASSERT_EQ(f.open("T:\\IN.TXT", dos::File::Read), dos::Ok);
    char buf[2];
    EXPECT_EQ(f.read(buf, 2), 2);
    EXPECT_EQ(f.read(buf, 2), -1);
    EXPECT_EQ(f.lastError(), dos::ReadFault);
    // The failed read neither moves the position nor repeats: it would have given "cd", and the
    // next call gives just that.
    EXPECT_EQ(f.read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "cd");
    EXPECT_EQ(f.close(), dos::Ok);
}

TEST_F(DosFile, OpenErrorsAndMisuse)
{
    write("dir/file.txt", "x");
    struct Case {
        const char* path;
        bool create;
        int rc;
    };
    // A file used as a directory, as in FILE.TXT\X, is a path that is not found, while a directory
    // opened or created as a file is refused access. Where both calls are tried on the same path,
    // open and create agree on the code.
    const Case cases[] = {
        {"T:\\DIR\\MISSING.TXT", false, dos::FileNotFound},
        {"T:\\NODIR\\FILE.TXT", false, dos::PathNotFound},
        {"T:\\NODIR\\FILE.TXT", true, dos::PathNotFound},
        {"T:\\DIR\\FILE.TXT\\X", false, dos::PathNotFound},
        {"T:\\DIR", false, dos::AccessDenied},
        {"T:\\DIR", true, dos::AccessDenied},
        {"Q:\\FILE.TXT", false, dos::InvalidDrive},
        {"Q:\\FILE.TXT", true, dos::InvalidDrive},
    };
    for (const auto& c : cases) {
        dos::File f;
        const int rc = c.create ? f.create(c.path) : f.open(c.path, dos::File::Read);
        EXPECT_EQ(rc, c.rc) << c.path;
        EXPECT_EQ(f.lastError(), c.rc) << c.path;
        EXPECT_FALSE(f.isOpen()) << c.path;
    }

    char buf[4];
    dos::File f;
    // A handle that was never opened answers with InvalidHandle, also on close, instead of taking
    // it for already done.
    EXPECT_EQ(f.read(buf, 1), -1);
    EXPECT_EQ(f.lastError(), dos::InvalidHandle);
    EXPECT_EQ(f.close(), dos::InvalidHandle);
    ASSERT_EQ(f.open("T:\\DIR\\FILE.TXT", dos::File::Read), dos::Ok);
    EXPECT_EQ(f.write("y", 1), -1);
    EXPECT_EQ(f.lastError(), dos::AccessDenied);
    // Opened again without a close in between, which the handle allows.
    ASSERT_EQ(f.open("T:\\DIR\\FILE.TXT", dos::File::Write), dos::Ok);
    EXPECT_EQ(f.read(buf, 1), -1);
    EXPECT_EQ(f.lastError(), dos::AccessDenied);
    // The refused read leaves no trace here: unlike a failed write, it is not reported again by
    // close.
    EXPECT_EQ(f.close(), dos::Ok);
}

TEST_F(DosFile, IdentityAndMove)
{
    write("one", "1");
    // A hard link gives one file two names, so equal identities show that the file is compared and
    // not its path.
    fs::create_hard_link(host("one"), host("two"));
    write("three", "3");
    dos::File a, b, c;
    ASSERT_EQ(a.open("T:\\ONE", dos::File::Read), dos::Ok);
    ASSERT_EQ(b.open("T:\\TWO", dos::File::Read), dos::Ok);
    ASSERT_EQ(c.open("T:\\THREE", dos::File::Read), dos::Ok);
    EXPECT_EQ(a.identity(), b.identity());
    EXPECT_NE(a.identity(), c.identity());

    dos::File w;
    ASSERT_EQ(w.create("T:\\MOVED"), dos::Ok);
    ASSERT_EQ(w.write("held", 4), 4);
    // The four bytes may still be in the buffer. They have to move along with the handle, and the
    // one left behind must count as closed, or they would be lost or written twice.
    dos::File moved = std::move(w);
    EXPECT_FALSE(w.isOpen());
    EXPECT_EQ(moved.close(), dos::Ok);
    EXPECT_EQ(read("MOVED"), "held");
}

TEST_F(DosFile, CreateTempBesideTheTarget)
{
    fs::create_directory(host("Dir"));
    dos::File a, b;
    std::string pa, pb;
    // Two temporaries for the same target must get different names, even while both are open.
    ASSERT_EQ(a.createTemp("T:\\DIR\\TARGET.TXT", pa), dos::Ok);
    ASSERT_EQ(b.createTemp("T:\\DIR\\TARGET.TXT", pb), dos::Ok);
    EXPECT_NE(pa, pb);
    for (const auto& p : {pa, pb}) {
        EXPECT_EQ(dos::directoryPart(p), "T:\\DIR\\") << p;
        // The path handed back spells the directory as asked, DIR, but on the host it is Dir, so
        // only the file name is taken from it.
        EXPECT_TRUE(fs::is_regular_file(host("Dir/" + dos::fileNamePart(p)))) << p;
    }
    ASSERT_EQ(a.write("t", 1), 1);
    EXPECT_EQ(a.close(), dos::Ok);
    EXPECT_EQ(read("Dir/" + dos::fileNamePart(pa)), "t");
    std::string none;
    EXPECT_EQ(a.createTemp("T:\\NODIR\\X", none), dos::PathNotFound);
    EXPECT_EQ(a.createTemp("Q:\\X", none), dos::InvalidDrive);
}

// Nothing of a replacement can be seen under its name before commit(); an
// older file stays as it was until then, and after a close without commit.
TEST_F(DosFile, ReplacementTakesTheNameOnlyOnCommit)
{
    for (const bool older : {false, true}) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(testing::Message() << (older ? "older file" : "new name") << (keep ? ", commit" : ", close"));
            fs::remove_all(root());
            fs::create_directory(root());
            if (older) write("OUT.TXT", "old");
            dos::File f, old;
            ASSERT_EQ(f.createReplacement("t:\\out.txt"), dos::Ok);
            if (older) {
                ASSERT_EQ(old.open("T:\\OUT.TXT", dos::File::Read), dos::Ok);
            }
            ASSERT_EQ(f.write("new", 3), 3);
            ASSERT_EQ(f.finishWrites(), dos::Ok);
            EXPECT_EQ(read("OUT.TXT"), older ? "old" : "");
            EXPECT_EQ(fs::exists(host("OUT.TXT")), older);
            EXPECT_EQ(keep ? f.commit() : f.close(), dos::Ok);
            EXPECT_FALSE(f.isOpen());
            if (older) {
                // The file replaced is never written into: one reading it reads it whole.
                char was[8] = {};
                EXPECT_EQ(old.read(was, sizeof was), 3);
                EXPECT_EQ(std::string(was, 3), "old");
            }
            // A new name is spelled as asked, an older file keeps its spelling.
            const std::string name = older ? "OUT.TXT" : "out.txt";
            EXPECT_EQ(names(""), keep || older ? std::vector<std::string>{name} : std::vector<std::string>{});
            if (keep || older) {
                EXPECT_EQ(read(name), keep ? "new" : "old");
            }
        }
    }

    // What create() refuses, and paths that lead nowhere.
    write("keep.txt", "x");
    fs::create_directory(host("dir"));
    struct Case {
        const char* path;
        int rc;
    };
    const Case cases[] = {
        {"T:\\DIR", dos::AccessDenied},
        {"T:\\", dos::AccessDenied},
        {"T:\\NODIR\\X.TXT", dos::PathNotFound},
        {"Q:\\X.TXT", dos::InvalidDrive},
    };
    for (const auto& c : cases) {
        dos::File f;
        EXPECT_EQ(f.createReplacement(c.path), c.rc) << c.path;
        EXPECT_FALSE(f.isOpen()) << c.path;
    }
    const std::vector<std::string> before = names("");

    // A deferred write failure: the replacement is dropped, the old file kept.
    dos::injectWriteFault(1, dos::DiskFull);
    dos::File f;
    ASSERT_EQ(f.createReplacement("T:\\RO.TXT"), dos::Ok);
    ASSERT_EQ(f.write("doomed", 6), 6);
    EXPECT_EQ(f.finishWrites(), dos::DiskFull);
    EXPECT_EQ(f.commit(), dos::DiskFull);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(read("keep.txt"), "x");
    EXPECT_EQ(names(""), before);
}

// A name taken by someone else after the replacement was made is replaced
// the same way, unless creating the file in place would have been refused.
// An exclusive file never replaces another: not one there at the start, not
// one that took the name meanwhile; it has no name while it is written, and
// given up, it leaves nothing of its own.
TEST_F(DosFile, ExclusiveFilesNeverReplaceAnother)
{
    dos::File f;
    // The name asked for differs from this one in case only, and must count as taken.
    write("THERE.TXT", "theirs");
    EXPECT_EQ(f.createExclusive("T:\\there.txt"), dos::FileExists);

    ASSERT_EQ(f.createExclusive("T:\\NEW.TXT"), dos::Ok);
    ASSERT_EQ(f.write("mine", 4), 4);
    ASSERT_EQ(f.finishWrites(), dos::Ok);
    EXPECT_EQ(names(""), std::vector<std::string>{"THERE.TXT"});
    ASSERT_EQ(f.commit(), dos::Ok);
    EXPECT_EQ(read("NEW.TXT"), "mine");

    ASSERT_EQ(f.createExclusive("T:\\DROP.TXT"), dos::Ok);
    ASSERT_EQ(f.write("mine", 4), 4);
    ASSERT_EQ(f.close(), dos::Ok);
    EXPECT_EQ(names(""), (std::vector<std::string>{"NEW.TXT", "THERE.TXT"}));

    ASSERT_EQ(f.createExclusive("T:\\LATE.TXT"), dos::Ok);
    ASSERT_EQ(f.write("mine", 4), 4);
    // Written on the host while f is still open, so the check made at the start knows nothing of
    // it and commit has to find it.
    write("LATE.TXT", "theirs");
    EXPECT_EQ(f.commit(), dos::FileExists);
    EXPECT_EQ(read("LATE.TXT"), "theirs");
    EXPECT_EQ(names(""), (std::vector<std::string>{"LATE.TXT", "NEW.TXT", "THERE.TXT"}));
}

// A file made under its own name is there while it is written, never in
// place of another, and given up (or failing its last write) it is gone.
TEST_F(DosFile, NamedFilesAreNewAndGoneWhenGivenUp)
{
    dos::File f;
    write("THERE.TXT", "theirs");
    EXPECT_EQ(f.createNamed(dos::locate("T:\\THERE.TXT")), dos::FileExists);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(read("THERE.TXT"), "theirs");

    ASSERT_EQ(f.createNamed(dos::locate("T:\\NEW.TXT")), dos::Ok);
    ASSERT_EQ(f.write("mine", 4), 4);
    EXPECT_EQ(names(""), (std::vector<std::string>{"NEW.TXT", "THERE.TXT"}));
    ASSERT_EQ(f.commit(dos::File::Placement::NewOnly), dos::Ok);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(read("NEW.TXT"), "mine");

    ASSERT_EQ(f.createNamed(dos::locate("T:\\DROP.TXT")), dos::Ok);
    ASSERT_EQ(f.write("mine", 4), 4);
    ASSERT_EQ(f.close(), dos::Ok);
    {
        dos::File dropped;
        ASSERT_EQ(dropped.createNamed(dos::locate("T:\\DROPPED.TXT")), dos::Ok);
        ASSERT_EQ(dropped.write("mine", 4), 4);
    }
    dos::injectWriteFault(1, dos::DiskFull);
    ASSERT_EQ(f.createNamed(dos::locate("T:\\FULL.TXT")), dos::Ok);
    ASSERT_EQ(f.write("doomed", 6), 6);
    EXPECT_EQ(f.commit(dos::File::Placement::NewOnly), dos::DiskFull);
    dos::clearFaults();
    EXPECT_EQ(names(""), (std::vector<std::string>{"NEW.TXT", "THERE.TXT"}));

    EXPECT_EQ(f.createNamed(dos::locate("T:\\NODIR\\X.TXT")), dos::PathNotFound);
    EXPECT_EQ(f.createNamed(dos::locate("Q:\\X.TXT")), dos::InvalidDrive);
}

TEST_F(DosFile, NameTakenBeforeCommit)
{
    dos::File f;
    ASSERT_EQ(f.createReplacement("T:\\LATE.TXT"), dos::Ok);
    ASSERT_EQ(f.write("mine", 4), 4);
    write("LATE.TXT", "theirs");
    ASSERT_EQ(f.commit(), dos::Ok);
    EXPECT_EQ(read("LATE.TXT"), "mine");
    EXPECT_EQ(names(""), std::vector<std::string>{"LATE.TXT"});

    ASSERT_EQ(f.createReplacement("T:\\GONE"), dos::Ok);
    ASSERT_EQ(f.write("mine", 4), 4);
    // A directory, unlike the file above, cannot be replaced. Commit refuses, as create() would
    // for this path, and what is inside stays.
    fs::create_directory(host("GONE"));
    write("GONE/inside", "kept");
    EXPECT_EQ(f.commit(), dos::AccessDenied);
    EXPECT_EQ(read("GONE/inside"), "kept");
    EXPECT_EQ(names(""), (std::vector<std::string>{"GONE", "LATE.TXT"}));
}

// The rest of a file moves inside the kernel, from the start or after a
// first block; what the read-ahead already holds, the end of a small file
// and a copy with faults injected go through the buffers.
TEST_F(DosFile, CopyFromMovesTheRest)
{
    const std::string big = noise(3 * 262144 + 12345);
    const std::string small = noise(100000);
    struct Case {
        const std::string* data;
        bool firstBlock;   // read and written through the buffers before the move
        bool faults;
        bool inKernel;
    };
    // With 798,777 bytes and a first block of 8192, copyFrom moves the remaining 790,585. The
    // small file is already in the read-ahead after its first block, so nothing is moved; from the
    // start, all 100,000 bytes are. With a fault armed the answer is 0, because bytes moved in the
    // kernel would pass by the calls that are counted.
    const Case cases[] = {{&big, true, false, true},  {&small, true, false, false}, {&big, true, true, false},
                          {&small, false, false, true}, {&big, false, false, true},  {&small, false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.data->size() << (c.firstBlock ? " after a block" : " from the start")
                                        << (c.faults ? " with faults" : ""));
        write("in.bin", *c.data);
        // Far enough off never to fire here, but counted if a call is made.
        if (c.faults) dos::injectReadFault(1000, dos::ReadFault);
        dos::File in, out;
        ASSERT_EQ(in.open("T:\\IN.BIN", dos::File::Read), dos::Ok);
        ASSERT_EQ(out.create("T:\\OUT.BIN"), dos::Ok);
        char block[8192];
        const std::int64_t before = c.firstBlock ? 8192 : 0;
        if (c.firstBlock) {
            ASSERT_EQ(in.read(block, sizeof block), 8192);
            ASSERT_EQ(out.write(block, 8192), 8192);
        }
        const std::int64_t moved = out.copyFrom(in);
        EXPECT_EQ(moved, c.inKernel ? std::int64_t(c.data->size()) - before : 0);
        // copyFrom may move everything or nothing, so a caller has to go on with read and write.
        // After a complete move the first read returns 0, the write of 0 bytes does nothing, and
        // the loop ends.
        for (;;) {
            const std::int64_t n = in.read(block, sizeof block);
            ASSERT_GE(n, 0);
            ASSERT_EQ(out.write(block, n), n);
            if (n < std::int64_t(sizeof block)) break;
        }
        ASSERT_EQ(out.close(), dos::Ok);
        // Comparing inside EXPECT_TRUE keeps a failure from printing hundreds of thousands of
        // random bytes.
        EXPECT_TRUE(read("OUT.BIN") == *c.data);
        dos::clearFaults();
    }
}

TEST_F(DosFile, WriteFileAtomicReplacesOrLeavesTheOldFile)
{
    write("settings.ini", "old");
    // The new contents arrive in another file that takes over the name, so the permissions of the
    // old one have to be carried across; the check after the write looks for exactly these three.
    fs::permissions(host("settings.ini"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(dos::writeFileAtomic("T:\\SETTINGS.INI", "new contents"), dos::Ok);
    EXPECT_EQ(read("settings.ini"), "new contents");
    EXPECT_EQ(fs::status(host("settings.ini")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names(""), std::vector<std::string>{"settings.ini"});

    // A failure on the way, in the write itself or when the buffer reaches
    // the host, leaves the old file and nothing else.
    for (const std::size_t size : {std::size_t(500000), std::size_t(5)}) {
        // With 500,000 bytes the write itself meets the fault, with 5 only the emptying of the
        // buffer does. An injected fault strikes once, which is why it is armed anew each round
        // and the writes after the loop succeed.
        dos::injectWriteFault(1, dos::DiskFull);
        EXPECT_EQ(dos::writeFileAtomic("T:\\SETTINGS.INI", std::string(size, 'x')), dos::DiskFull) << size;
        EXPECT_EQ(read("settings.ini"), "new contents");
        EXPECT_EQ(names(""), std::vector<std::string>{"settings.ini"});
    }

    // Through a link, the link stays and its file changes.
    fs::create_symlink("settings.ini", host("link.ini"));
    ASSERT_EQ(dos::writeFileAtomic("T:\\LINK.INI", "via link"), dos::Ok);
    EXPECT_TRUE(fs::is_symlink(host("link.ini")));
    EXPECT_EQ(read("settings.ini"), "via link");

    fs::create_directory(host("dir"));
    struct Case {
        const char* path;
        int rc;
    };
    const Case cases[] = {
        {"T:\\DIR", dos::AccessDenied},
        {"T:\\NODIR\\X.INI", dos::PathNotFound},
        {"Q:\\X.INI", dos::InvalidDrive},
        {"T:\\DIR\\NEW.INI", dos::Ok},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::writeFileAtomic(c.path, "x"), c.rc) << c.path;
    // The existing directory is found as dir, while the new file is spelled as asked, NEW.INI.
    EXPECT_EQ(read("dir/NEW.INI"), "x");
}

} // namespace
