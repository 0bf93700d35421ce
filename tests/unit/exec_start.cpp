// Starting programs from a command line: lookup, argument mapping, failure
// codes, the usage count of a started child and waiting for its end.
#include "platform/exec/exec.h"
#include "support/child_programs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>

using testsupport::ChildTree;
using testsupport::eventually;
namespace fs = std::filesystem;

namespace {

// Expects text that ends in a newline. Each piece stops before its newline and the search goes on
// behind it, so "a\nb\n" gives "a" and "b" without an empty entry at the end.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

// Handles that were not given out also have usage 0, so this says something about a child only
// after winExec's result has been checked to be at least 32.
bool ended(int handle) { return exec::getModuleUsage(handle) == 0; }

} // namespace

TEST(ExecSplit, BlanksSeparateQuotesKeepBlanks)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(exec::splitCommandLine("C:\\PKZ.BAT -m  -ex X "), (V{"C:\\PKZ.BAT", "-m", "-ex", "X"}));
    EXPECT_EQ(exec::splitCommandLine("   "), V{});
    // An empty pair of quotes is kept as an empty argument, a tab separates like a blank, and a
    // backslash is an ordinary character.
    EXPECT_EQ(exec::splitCommandLine("\"C:\\My Tools\\A.BAT\" \"\" b\tc"), (V{"C:\\My Tools\\A.BAT", "", "b", "c"}));
}

TEST(ExecStart, FailuresMapToTheOldCodes)
{
    ChildTree t;
    t.mkdir("dir");
    // No execute permission here, while junk.exe below has it but holds neither a program nor a
    // "#!" line. Both are expected to give seInvalidFile. lost.sh has a good form but names an
    // interpreter that is not there, which is reported as seFileNotFound although the script
    // exists.
    t.write("data.txt", "just text\n", fs::perms::owner_read | fs::perms::owner_write);
    t.write("junk.exe", "not a program\n", fs::perms::owner_all);
    t.write("lost.sh", "#!/nonexistent/interpreter\n", fs::perms::owner_all);

    struct Case { const char* cmd; int code; };
    // A missing last name is a file error; anything wrong before it, including a file used as a
    // directory or an unmapped drive, is a path error. A blank command line names no program and
    // counts as not found.
    const Case cases[] = {
        {"C:\\PROG.EXE", exec::seFileNotFound},
        {"C:\\NOPE\\PROG.EXE -x", exec::sePathNotFound},
        {"C:\\DATA.TXT\\PROG.EXE", exec::sePathNotFound},
        {"Q:\\PROG.EXE", exec::sePathNotFound},
        {"C:\\DIR", exec::seAccessDenied},
        {"C:\\DATA.TXT", exec::seInvalidFile},
        {"C:\\JUNK.EXE", exec::seInvalidFile},
        {"C:\\LOST.SH", exec::seFileNotFound},
        {"no-such-program-anywhere", exec::seFileNotFound},
        {" ", exec::seFileNotFound},
    };
    for (const Case& c : cases) EXPECT_EQ(exec::winExec(c.cmd, exec::swShowNormal), c.code) << c.cmd;
}

TEST(ExecStart, ArgumentsOnMappedDrivesBecomeHostPaths)
{
    ChildTree t;
    t.mkdir("Sub/Temp");
    t.recorder("rec.sh", "args");
    // Directories that exist take their spelling from disk, so c:\SUB\temp becomes Sub/Temp, while
    // the last part stays as typed, wildcards included. "C:rel" has no backslash after the colon
    // and Q is not mapped, so both are passed on unchanged.
    int h = exec::winExec("C:\\REC.SH -m c:\\SUB\\temp\\*.* C:\\sub\\NEW.ZIP C:rel Q:\\x \"two words\" ",
                          exec::swShowMinNoActive);
    // winExec returns either a handle of 32 or more or a failure code below 32.
    ASSERT_GE(h, 32);
    // winExec does not wait for the child, so its output has to be polled for.
    ASSERT_TRUE(eventually([&] { return t.exists("args"); }));
    EXPECT_EQ(lines(t.read("args")),
              (std::vector<std::string>{"-m", t.host("Sub/Temp/*.*"), t.host("Sub/NEW.ZIP"), "C:rel", "Q:\\x",
                                        "two words"}));
    EXPECT_TRUE(eventually([&] { return ended(h); }));
}

TEST(ExecStart, BareNamesAndBatchFiles)
{
    ChildTree t;
    // A bare name is found beside the program first, whatever its case.
    t.recorder("prog/Helper.sh", "helper");
    exec::setProgramDirectory(t.host("prog"));
    int h1 = exec::winExec("HELPER.SH one", exec::swShowNormal);
    // The directory is needed only during the lookup in winExec. It is reset before the assertions
    // because a failed ASSERT leaves the test at once and would pass the setting on to later
    // tests.
    exec::setProgramDirectory("");
    ASSERT_GE(h1, 32);
    ASSERT_TRUE(eventually([&] { return t.exists("helper"); }));
    EXPECT_EQ(t.read("helper"), "one\n");

    // ...then on PATH.
    int h2 = exec::winExec("true", exec::swShowNormal);
    EXPECT_GE(h2, 32);

    // A batch file runs with sh, even without execute permission.
    t.write("Run.bat", "printf '%s\\n' \"$@\" > '" + t.host("bat") + "'\n",
            fs::perms::owner_read | fs::perms::owner_write);
    int h3 = exec::winExec("C:\\RUN.BAT a b", exec::swShowNormal);
    ASSERT_GE(h3, 32);
    // The shell creates the file before printf writes to it, so the wait is for the contents and
    // not just for the file.
    ASSERT_TRUE(eventually([&] { return t.exists("bat") && t.read("bat") == "a\nb\n"; }));

    // Handles stay distinct even if an earlier child has already ended.
    EXPECT_NE(h1, h2);
    EXPECT_NE(h2, h3);
    for (int h : {h1, h2, h3}) EXPECT_TRUE(eventually([&] { return ended(h); }));
}

TEST(ExecStart, UsageCountFollowsTheChildAndEndedChildrenAreReaped)
{
    ChildTree t;
    // The child loops until the file "go" appears, so the test decides when it ends and the checks
    // for a running child do not depend on timing.
    t.write("waiter.sh", "#!/bin/sh\nwhile [ ! -e '" + t.host("go") + "' ]; do sleep 0.01; done\n",
            fs::perms::owner_all);
    int waiter = exec::winExec("C:\\WAITER.SH", exec::swShowNormal);
    int quick = exec::winExec("true", exec::swShowNormal);
    ASSERT_GE(waiter, 32);
    ASSERT_GE(quick, 32);
    pid_t waiterPid = exec::processId(waiter);
    pid_t quickPid = exec::processId(quick);
    ASSERT_GT(waiterPid, 0);

    // Nobody asks about `quick`; asking about another handle reaps it too
    // (a zombie would still accept signal 0).
    EXPECT_TRUE(eventually([&] {
        // Called for its side effect; the count for the waiter itself is not needed here.
        exec::getModuleUsage(waiter);
        return ::kill(quickPid, 0) != 0;
    }));
    EXPECT_EQ(exec::getModuleUsage(waiter), 1);
    // With no time allowed this is a plain check, and it reports false for a running child.
    EXPECT_FALSE(exec::awaitEnd(waiter, 0));

    // Waiting for the end wakes when it comes, not when the time allowed is up.
    t.write("go", "", fs::perms::owner_read);
    EXPECT_TRUE(exec::awaitEnd(waiter, 600000));
    EXPECT_TRUE(eventually([&] { return ended(waiter); }));
    // Asking again after the child has ended and been reaped still gives true.
    EXPECT_TRUE(exec::awaitEnd(waiter, 600000));
    // A child still waiting to be collected would be returned here by its process ID. -1 with
    // ECHILD shows that it has already been collected.
    EXPECT_EQ(::waitpid(waiterPid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // 31 lies just below the range of handles. Handles that name no child give 0 and not an error.
    EXPECT_EQ(exec::getModuleUsage(31), 0);
    EXPECT_EQ(exec::getModuleUsage(0xFFFF), 0);
}

// With SIGCHLD ignored the kernel collects children itself: one that ended
// then is told as ended with its status lost, never as an exit code 0; while
// it runs it is told as running.
TEST(ExecStart, AnEndingIsToldAsItWasOrAsLost)
{
    struct Case { bool ignoreChildren; int exitCode; int code; bool lost; };
    const Case cases[] = {
        {false, 0, 0, false},
        {false, 7, 7, false},
        {true, 0, 0, true},
        {true, 7, 0, true},
    };
    for (const Case& c : cases) {
        ChildTree t;
        const std::string script = "while [ ! -e '" + t.host("go") + "' ]; do sleep 0.01; done; exit "
                                   + std::to_string(c.exitCode);
        struct sigaction ignore {}, before {};
        ignore.sa_handler = c.ignoreChildren ? SIG_IGN : SIG_DFL;
        ::sigaction(SIGCHLD, &ignore, &before);
        const int h = exec::startProgram({"/bin/sh", "-c", script});
        const bool running = h >= 32 && !ended(h) && !exec::programEnding(h).ended;
        t.write("go", "", fs::perms::owner_read);
        const bool done = h >= 32 && eventually([&] { return ended(h); });
        const exec::Ending end = exec::programEnding(h);
        ::sigaction(SIGCHLD, &before, nullptr);
        const std::string what = std::string(c.ignoreChildren ? "ignored, exit " : "exit ") + std::to_string(c.exitCode);
        EXPECT_TRUE(running) << what;
        ASSERT_TRUE(done) << what;
        EXPECT_TRUE(end.ended) << what;
        EXPECT_EQ(end.statusLost, c.lost) << what;
        EXPECT_EQ(end.code, c.code) << what;
        EXPECT_EQ(end.signal, 0) << what;
    }
}

TEST(ExecStart, ProgramDirectoryIsTheExecutablesDirectory)
{
    EXPECT_EQ(fs::path(exec::programDirectory()), fs::canonical("/proc/self/exe").parent_path());
    EXPECT_EQ(exec::programDirectoryDos(), dos::fromHost(exec::programDirectory()));
    // Z stands for the host's root directory, and the DOS form carries no backslash at the end.
    exec::setProgramDirectory("/");
    EXPECT_EQ(exec::programDirectoryDos(), "Z:");
    exec::setProgramDirectory("");
}

TEST(ExecStart, HostPathsAreFoundWhateverTheirCase)
{
    ChildTree t;
    t.recorder("Tools/Lazarus-IDE", "args");
    // The settings keep typed paths in capitals; the root's random letters change case too.
    int h = exec::winExec(dos::upper(t.host("Tools/Lazarus-IDE")) + " C:\\TOOLS", exec::swShowNormal);
    ASSERT_GE(h, 32);
    ASSERT_TRUE(eventually([&] { return t.exists("args"); }));
    // The argument C:\TOOLS is typed in capitals too and comes out as the directory is spelled on
    // disk.
    EXPECT_EQ(t.read("args"), t.host("Tools") + "\n");
    EXPECT_TRUE(eventually([&] { return ended(h); }));

    // Host paths divide failures as DOS paths do: a missing last name is a file error, a missing
    // directory a path error.
    EXPECT_EQ(exec::winExec(dos::upper(t.host("Tools/missing")), exec::swShowNormal), exec::seFileNotFound);
    EXPECT_EQ(exec::winExec(dos::upper(t.host("NoDir/ide")), exec::swShowNormal), exec::sePathNotFound);
}
