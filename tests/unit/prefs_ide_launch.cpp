// Run Delphi: which arguments the IDE gets, and real starts of a recording "IDE".
#include "platform/testing/ScriptedSeam.h"
#include "window/IdeLaunch.h"
#include "core/settings/SettingsStore.h"
#include "support/child_programs.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// IdeArguments returns the argument list as separate strings, with the IDE path first and the
// project second when it is passed at all.
TEST(IdeArguments, FollowTheRunSettingAndTheProjectField)
{
    struct Case {
        const char* path;
        const char* run;
        const char* project;
        bool named;   // the project is the IDE's argument
    };
    const Case cases[] = {
        {"C:\\DELPHI\\DELPHI.EXE", "New", "C:\\P\\P1.DPR", false},
        {"C:\\DELPHI\\DELPHI.EXE", "Project", "<none>", false},
        {"C:\\DELPHI\\DELPHI.EXE", "Project", "C:\\P\\P1.DPR", true},
        {"C:\\DELPHI\\DELPHI.EXE", "new", "C:\\P\\P1.DPR", true},
        {"C:\\DELPHI\\DELPHI.EXE", "", "<NONE>", true},
        {"", "Project", "<none>", false},
        {"", "Project", "C:\\P\\P1.DPR", true},
        // Blanks and quotes split nothing.
        {"C:\\MY IDE\\IDE", "Project", "C:\\MY DIR\\P 1.DPR", true},
        {"C:\\MY IDE\\IDE", "Project", "C:\\X\\A\" -m \"B.DPR", true},
    };
    using Args = std::vector<std::string>;
    // Whole vectors are compared, so a path with blanks has to arrive as one element and not as
    // pieces of a command line.
    for (const Case& c : cases)
        EXPECT_EQ(IdeArguments(c.path, c.run, c.project), (c.named ? Args{c.path, c.project} : Args{c.path}))
            << c.run << " / " << c.project;
}

class IdeLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ProgramSettings is global. It is reset here and again in TearDown so that a path or run
        // setting from one test cannot reach the next.
        ProgramSettings = TProgramSettings();
        // The recorder stands in for the IDE: when started it writes its arguments to args.txt,
        // one per line, which is how the tests see what a real child process received.
        tree.recorder("bin/ide", "args.txt");
        // The host names are in lower or mixed case while the tests pass capitals, so RunIde must
        // find the real spelling before it hands the path over.
        tree.write("My Projects/p 1.dpr", "program P1;\n", std::filesystem::perms::owner_read);
        tree.write("proj/p1.dpr", "program P1;\n", std::filesystem::perms::owner_read);
        tree.write("proj/a\" -x \"b.dpr", "program AB;\n", std::filesystem::perms::owner_read);
    }
    void TearDown() override { ProgramSettings = TProgramSettings(); }

    testsupport::ChildTree tree;
    ui::ScriptedSeam seam;
};

TEST_F(IdeLaunch, TheIdeReceivesTheProjectAsAHostPathItCanOpen)
{
    struct Case {
        const char* run;
        const char* project;
        std::string args;   // one line per argument
    };
    const Case cases[] = {
        {"New", "C:\\PROJ\\P1.DPR", ""},
        {"Project", "<none>", ""},
        {"Project", "C:\\PROJ\\P1.DPR", tree.host("proj/p1.dpr") + "\n"},
        {"new", "C:\\PROJ\\P1.DPR", tree.host("proj/p1.dpr") + "\n"},
        {"Project", "C:\\MY PROJECTS\\P 1.DPR", tree.host("My Projects/p 1.dpr") + "\n"},
        {"Project", "C:\\PROJ\\A\" -X \"B.DPR", tree.host("proj/a\" -x \"b.dpr") + "\n"},
    };
    ProgramSettings.DelphiPath = "C:\\BIN\\IDE";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.run) + " / " + c.project);
        // A record left by the previous case would satisfy the wait below at once and be compared
        // with the wrong expectation. On the first pass there is nothing to remove, which
        // std::filesystem::remove accepts.
        std::filesystem::remove(tree.host("args.txt"));
        ProgramSettings.Run = c.run;
        RunIde(c.project);
        // The child writes its record in its own time, so the test polls for the file instead of
        // reading it straight after RunIde.
        ASSERT_TRUE(testsupport::eventually([&] { return tree.exists("args.txt"); }));
        // printf prints one empty line for no arguments at all.
        EXPECT_EQ(tree.read("args.txt"), c.args.empty() ? "\n" : c.args);
    }
    EXPECT_TRUE(seam.log().empty()) << "a started IDE asks nothing";
}

TEST_F(IdeLaunch, AHostPathTypedIntoTheUpperCaseFieldStillStarts)
{
    // The whole host path is put in capitals, directories included, so the start works only if
    // each part of it is matched without regard to case.
    ProgramSettings.DelphiPath = dos::upper(tree.host("bin/ide"));
    ProgramSettings.Run = "Project";
    RunIde("C:\\MY PROJECTS\\P 1.DPR");
    ASSERT_TRUE(testsupport::eventually([&] { return tree.exists("args.txt"); }));
    EXPECT_EQ(tree.read("args.txt"), tree.host("My Projects/p 1.dpr") + "\n");
    EXPECT_TRUE(seam.log().empty());
}

TEST_F(IdeLaunch, AFailedStartBeepsAndPointsAtThePreferences)
{
    // This file exists and can be read but has no execute permission, which gives a start that
    // fails although the path is found.
    tree.write("bin/notes.txt", "not a program\n", std::filesystem::perms::owner_read);
    const std::string expected =
        "An error ocurred while executing specified operation, May be insufficient memory, or a file could not be "
        "found. Please correct and retry operation.\n\r\n\rThis error might be because you didn't set the path "
        "for Delphi in the Pelbury preferences dialog.";
    // The paths fail in different ways: empty, no such file, no such directory, a file that is not
    // executable, and a directory.
    for (const char* path : {"", "C:\\BIN\\MISSING", "C:\\NODIR\\IDE", "C:\\BIN\\NOTES.TXT", "C:\\BIN"}) {
        SCOPED_TRACE(path);
        seam.clearLog();
        // The answer is queued before RunIde because the error message asks for it during the
        // call. The log is cleared on each pass so that the count of two below covers one start.
        seam.answer(ui::mbOK);
        ProgramSettings.DelphiPath = path;
        ProgramSettings.Run = "Project";
        // Taken after the assignment, so the last check shows whether RunIde itself changed the
        // path.
        const std::string settingsBefore = ProgramSettings.DelphiPath.str();
        RunIde("<none>");
        // The size is asserted first because the lines below index both entries. The beep must
        // come before the message.
        ASSERT_EQ(seam.log().size(), 2u);
        EXPECT_EQ(seam.log()[0].what, ui::Asked::Beep);
        EXPECT_EQ(seam.log()[1].what, ui::Asked::Message);
        EXPECT_EQ(seam.log()[1].kind, ui::MsgKind::Error);
        EXPECT_EQ(seam.log()[1].buttons, ui::Buttons(ui::mbOK));
        EXPECT_EQ(seam.log()[1].text, expected);
        EXPECT_EQ(ProgramSettings.DelphiPath.str(), settingsBefore);
    }
}

} // namespace
