// TExec: the component's properties, its results for real child programs, and
// its wait loop.
#include "core/backup/dexec.h"
#include "platform/exec/exec.h"
#include "platform/ui/application.h"
#include "support/child_programs.h"

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QTimer>
#include <csignal>
#include <filesystem>

using testsupport::ChildTree;
using testsupport::eventually;
namespace fs = std::filesystem;

TEST(TExecComponent, PublishedPropertiesAndInitialValues)
{
    TExec e;
    const QMetaObject* mo = e.metaObject();
    const char* names[] = {"ProgName", "ProgParams", "Show", "Wait", "Timeout",
                           "Returncode", "Reasoncode", "Instance", "Message"};
    // propertyOffset skips what the base classes declare, so 9 counts the component's own
    // properties. It must equal the length of names, which the loop below indexes.
    ASSERT_EQ(mo->propertyCount() - mo->propertyOffset(), 9);
    for (int i = 0; i < 9; ++i) {
        QMetaProperty p = mo->property(mo->propertyOffset() + i);
        EXPECT_STREQ(p.name(), names[i]);
        // The first five, ProgName to Timeout, are settings; the four from Returncode on are
        // results and cannot be written.
        EXPECT_EQ(p.isWritable(), i < 5) << names[i];
    }
    EXPECT_EQ(e.progName(), "");
    EXPECT_EQ(e.progParams(), "");
    EXPECT_EQ(e.show(), TExec::Normal);
    EXPECT_FALSE(e.wait());
    EXPECT_EQ(e.timeout(), 0);
    EXPECT_EQ(e.returncode(), 0);
    EXPECT_EQ(e.reasoncode(), 0);
    EXPECT_EQ(e.instance(), 0);
    EXPECT_EQ(e.message(), "");
}

TEST(TExecComponent, FailureTexts)
{
    const std::map<int, std::string> named = {
        {0, "Out Of Memory"}, {3, "Path Not Found"}, {5, "Sharing Violation"}, {6, "Library/Segment Error"},
        {8, "Out of Memory"}, {10, "Incorrect Windows Version"}, {11, "Invalid File"},
        {12, "Incorrect DOS Version"}, {13, "Incorrect DOS Version"}, {14, "No Association for File Type"},
        {15, "Incorrect Windows Version"}, {16, "Program Already Running"}, {19, "File is Compressed"},
        {20, "Invalid DLL"}, {21, "Program Requires 32-bit Extensions"}};
    // Codes below 32 are failures. Those missing from the table, such as 1, 2, 4, 7 and 9, share
    // the text "File Not Found". The texts are compared exactly, so codes 0 and 8 keep their
    // different capitals in "Out Of Memory" and "Out of Memory".
    for (int code = 0; code < 32; ++code) {
        auto it = named.find(code);
        EXPECT_EQ(TExec::messageFor(code), it == named.end() ? "File Not Found" : it->second) << code;
    }
}

TEST(TExecRun, FailedStartsAreReportedNotRaised)
{
    ChildTree t;
    t.write("data.txt", "text\n", fs::perms::owner_read);
    struct Case { const char* prog; int reason; const char* message; };
    const Case cases[] = {
        {"C:\\MISSING.EXE", 2, "File Not Found"},
        {"C:\\NODIR\\PROG.EXE", 3, "Path Not Found"},
        {"C:\\DATA.TXT", 11, "Invalid File"},
    };
    // One component serves all the rows and the successful run after them, so a result left over
    // from an earlier call would show up. Wait is on to check that a failed start comes back
    // without anything to wait for.
    TExec e;
    e.setWait(true);
    for (const Case& c : cases) {
        e.setProgName(c.prog);
        e.Execute();
        // Returncode 1 says that the start failed, Reasoncode holds the code from winExec, and
        // Message is the text for that code.
        EXPECT_EQ(e.returncode(), 1) << c.prog;
        EXPECT_EQ(e.reasoncode(), c.reason) << c.prog;
        EXPECT_EQ(e.message(), c.message) << c.prog;
        EXPECT_EQ(e.instance(), 0) << c.prog;
    }

    // The next call starts from clean results.
    e.setProgName("true");
    // The previous run left code 11 and "Invalid File" behind; both must be gone after a success.
    e.Execute();
    EXPECT_EQ(e.returncode(), 0);
    EXPECT_EQ(e.reasoncode(), 0);
    EXPECT_EQ(e.message(), "");
    EXPECT_GE(e.instance(), 32);
}

TEST(TExecRun, WaitsUntilTheProgramHasEndedAndKeepsPumping)
{
    ChildTree t;
    t.write("slow.sh", "#!/bin/sh\nsleep 0.3\ntouch '" + t.host("done") + "'\n", fs::perms::owner_all);
    TExec e;
    e.setProgName("C:\\SLOW.SH");
    e.setWait(true);
    bool delivered = false;
    int turns = 0;
    // The timer fires only when Qt events are processed, so delivered becomes true during Execute
    // only if its wait loop runs them. The hook below counts the turns of that loop separately.
    QTimer::singleShot(0, [&] { delivered = true; });
    ui::setPumpHook([&] { ++turns; });
    e.Execute();
    // The hook refers to the local variable turns and must not outlive this test.
    ui::setPumpHook({});
    EXPECT_EQ(e.returncode(), 0);
    EXPECT_GE(e.instance(), 32);
    // The script touches this file after its sleep, as its last step, so finding it without
    // polling shows that Execute did not return early.
    EXPECT_TRUE(t.exists("done"));
    EXPECT_EQ(exec::getModuleUsage(e.instance()), 0);
    EXPECT_GT(turns, 0);
    EXPECT_TRUE(delivered);
}

// A program that says far more than is kept is not held up by a full pipe:
// the start of what it said is kept, and how it ended.
TEST(TExecRun, KeepsTheStartOfWhatTheProgramSaysOnStandardError)
{
    TExec e;
    e.setArguments({"/bin/sh", "-c", "printf 'first ' >&2; head -c 1000000 /dev/zero | tr '\\0' x >&2; exit 3"});
    e.setKeepErrors(true);
    e.setWait(true);
    e.Execute();
    EXPECT_EQ(e.returncode(), 0);
    EXPECT_EQ(e.errorOutput().size(), 16u * 1024);
    EXPECT_EQ(e.errorOutput().substr(0, 8), "first xx");
    EXPECT_EQ(e.errorOutput().find_first_not_of('x', 6), std::string::npos);
    EXPECT_TRUE(e.ending().ended);
    EXPECT_EQ(e.ending().code, 3);
}

TEST(TExecRun, WithoutWaitReturnsRightAfterTheStart)
{
    ChildTree t;
    t.write("waiter.sh", "#!/bin/sh\nwhile [ ! -e '" + t.host("go") + "' ]; do sleep 0.01; done\n",
            fs::perms::owner_all);
    TExec e;
    e.setProgName("C:\\WAITER.SH");
    e.Execute();
    EXPECT_EQ(e.returncode(), 0);
    ASSERT_GE(e.instance(), 32);
    // The script cannot end before "go" is written below, so the count of 1 does not depend on how
    // fast the test runs.
    EXPECT_EQ(exec::getModuleUsage(e.instance()), 1);
    t.write("go", "", fs::perms::owner_read);
    EXPECT_TRUE(eventually([&] { return exec::getModuleUsage(e.instance()) == 0; }));
}

TEST(TExecRun, TimeoutLeavesTheProgramRunning)
{
    TExec e;
    e.setProgName("sleep");
    e.setProgParams("10");
    e.setWait(true);
    e.setTimeout(1);
    e.Execute();
    // Returncode 2 sets a timeout apart from a failed start (1) and an ended program (0). The
    // handle stays valid, so the caller can still follow the program.
    EXPECT_EQ(e.returncode(), 2);
    ASSERT_GE(e.instance(), 32);
    EXPECT_EQ(exec::getModuleUsage(e.instance()), 1);
    ::kill(exec::processId(e.instance()), SIGTERM);
    // The signal sent above keeps the sleep from outlasting the test; polling the count also
    // collects the ended child.
    EXPECT_TRUE(eventually([&] { return exec::getModuleUsage(e.instance()) == 0; }));
}

TEST(TExecRun, CommandLineIsNameBlankParamsCutAt255)
{
    ChildTree t;
    t.recorder("rec.sh", "args");
    TExec e;
    e.setWait(true);

    // Parameters inside ProgName with empty ProgParams: the trailing blank
    // adds no argument.
    e.setProgName("C:\\REC.SH a b");
    e.Execute();
    // With Wait on, the script has ended by now, so its output is complete and can be read without
    // polling.
    ASSERT_EQ(e.returncode(), 0);
    EXPECT_EQ(t.read("args"), "a\nb\n");

    // "C:\REC.SH " is 10 characters; the line keeps its first 255.
    e.setProgName("C:\\REC.SH");
    e.setProgParams("x " + std::string(250, 'y'));
    e.Execute();
    ASSERT_EQ(e.returncode(), 0);
    // The full line would be 10 + 2 + 250 = 262 characters. Cutting it at 255 leaves 255 - 12 =
    // 243 of the letters y, and the cut raises no error.
    EXPECT_EQ(t.read("args"), "x\n" + std::string(243, 'y') + "\n");
}

TEST(TExecRun, RunsTheShippedBatchFileOnADosCommandLine)
{
    ChildTree t;
    t.mkdir("tools");
    for (const char* name : {"PKZ.BAT", "PKZIP.EXE"})
        fs::copy_file(fs::path(PELBURY_PROGRAM_DIR) / name, t.host(std::string("tools/") + name));
    t.write("tools/Temp/UNIT1.PAS", "unit Unit1;\n", fs::perms::owner_read | fs::perms::owner_write);
    t.write("tools/Temp/Unit1.dfm", "object Form1\nend\n", fs::perms::owner_read | fs::perms::owner_write);
    t.mkdir("save");

    TExec e;
    // The whole command line goes into ProgName. It says "temp" where the disk has "Temp", so the
    // batch file gets a usable path only through the mapping of drive arguments.
    e.setProgName("C:\\TOOLS\\PKZ.BAT -m -ex C:\\SAVE\\MYAPP.ZIP C:\\TOOLS\\temp\\*.*");
    e.setWait(true);
    e.Execute();
    ASSERT_EQ(e.returncode(), 0) << e.message();
    EXPECT_EQ(exec::getModuleUsage(e.instance()), 0);
    ASSERT_TRUE(t.exists("save/MYAPP.ZIP"));
    // unzip -t reads every entry and checks its CRC, which shows that the archive is intact and
    // not merely present. The quotes keep the host path one word for the shell.
    EXPECT_EQ(std::system(("unzip -tq '" + t.host("save/MYAPP.ZIP") + "' >/dev/null").c_str()), 0);
    // The sources must be gone: this command line moves the files into the archive instead of
    // copying them.
    EXPECT_FALSE(t.exists("tools/Temp/UNIT1.PAS"));
    EXPECT_FALSE(t.exists("tools/Temp/Unit1.dfm"));
}
