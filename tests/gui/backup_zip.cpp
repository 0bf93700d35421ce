// ZIP packaging from the destination dialog, end to end: the real PKZ.BAT and
// PKZIP.EXE copied into a program directory on the fixture tree, the archive
// checked with unzip.
#include "support/backup_window.h"

#include "window/Frmzip.h"
#include "core/backup/Layout.h"
#include "core/backup/dexec.h"
#include "platform/exec/exec.h"
#include "resources/strings.h"

#include <QLabel>

#include <array>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

// Output and exit status of a shell command.
std::pair<std::string, int> run(const std::string& command)
{
    // Only standard output is collected, and the second value is the raw wait status from pclose,
    // so 0 means the command exited cleanly and -1 that it could not be started.
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {"", -1};
    // Reads until fread returns 0, because closing the pipe earlier could cut off a command that
    // is still writing.
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    return {out, ::pclose(p)};
}

std::string quoted(const std::string& path)
{
    // Single quotes stop the shell from splitting or expanding the path, so the path itself must
    // not contain one.
    return "'" + path + "'";
}

// The pattern the archiver gets: the first run directory this process makes
// in the staging root.
std::string runPattern(const std::string& staging)
{
    // With staging root C:\TOOLS\temp and process id 4321 this gives C:\TOOLS\temp\~PB4321-1\*.*.
    // The -1 holds only for the first run in a given root, so a test that runs twice needs a fresh
    // root each time.
    return staging + "\\~PB" + std::to_string(::getpid()) + "-1\\*.*";
}

} // namespace

// A test fills the backup list, calls zipInto to register what happens in the dialog, queues the
// answers to the message boxes, and then calls start(), which runs it all. The fields below are
// filled during start(), so they mean nothing before it returns.
class BackupZip : public BackupWindow {
protected:
    BackupZip()
    {
        tree.write("c/proj/MYAPP.DPR", "program MyApp;");
        // Differs in content from the UNIT1.PAS in c/lib, so the bytes in an archive tell which of
        // the two was packed.
        tree.write("c/proj/UNIT1.PAS", std::string(50000, 'p'));
        tree.write("c/proj/UNIT1.DFM", "object Form1 end");
        tree.write("c/lib/UNIT1.PAS", "the library's unit");
        installArchiver("c/TOOLS");
        ui::setPumpHook([this] {
            // A notice that exists but is hidden is recorded as an empty string, which then fails
            // the comparison with the expected text instead of passing unnoticed.
            if (FormZipping) notices.push_back(FormZipping->isVisible() ? FormZipping->Label1->text().toStdString() : "");
            if (FormZipping && noticeOnScreen.empty()) noticeOnScreen.push_back(onScreen(FormZipping));
        });
    }
    // The program directory is set outside the fixture object and would otherwise still point into
    // this test's tree when the next test runs.
    ~BackupZip() override { exec::setProgramDirectory(""); }

    // PKZ.BAT and PKZIP.EXE from the build, in a program directory of the tree.
    void installArchiver(const std::string& rel, bool bat = true, bool exe = true)
    {
        tree.mkdir(rel);
        const fs::path built = PELBURY_PROGRAM_DIR;
        // Overwriting is needed because tests install into the same directory repeatedly, and
        // copy_file reports an error when the target exists.
        if (bat) fs::copy_file(built / "PKZ.BAT", tree.host(rel + "/PKZ.BAT"), fs::copy_options::overwrite_existing);
        if (exe) fs::copy_file(built / "PKZIP.EXE", tree.host(rel + "/PKZIP.EXE"), fs::copy_options::overwrite_existing);
        exec::setProgramDirectory(tree.host(rel));
    }

    // Start Backup with ".ZIP Files" into `dir`; the launcher's settings are
    // noted as the run left them.
    void zipInto(const std::string& dir)
    {
        // The callback runs later, inside start(), so dir is captured by value; a reference would
        // dangle once zipInto has returned.
        dialog([this, dir](TBackupForm& f) {
            f.Dir1->setDirectory(dir);
            f.chkZip->setChecked(true);
            // The click returns only when the run has ended, whether it packed or stopped, so the
            // checks after it apply to failed and cancelled runs as well.
            f.cmdBackup->click();
            commandLine = f.Exec->progName();
            arguments = f.Exec->arguments();
            show = f.Exec->show();
            EXPECT_TRUE(f.Exec->wait());
            EXPECT_EQ(f.Exec->timeout(), 0);
            EXPECT_EQ(FormZipping, nullptr);
            EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
        });
    }

    std::string commandLine;
    std::vector<std::string> arguments;
    // Starts with a value no test expects, so a callback that never ran cannot pass for a correct
    // launch.
    TExec::Tshow show = TExec::Maximized;
    std::vector<std::string> notices;   // the notice's text at each turn of the launcher's wait
    std::vector<bool> noticeOnScreen;   // whether it was on the screen at the first turn
};

TEST_F(BackupZip, PacksTheListIntoOneArchiveNamedAfterTheProject)
{
    ProgramSettings.ZipCompression = "-ex";
    tree.mkdir("d/save");
    // PROJ's unit is given before LIB's, yet the expected warning names C:\LIB first and PROJ's
    // bytes are the ones packed. The order written here therefore does not decide which copy wins.
    list({"C:\\PROJ\\UNIT1.PAS", "C:\\PROJ\\UNIT1.DFM", "C:\\LIB\\UNIT1.PAS"});
    zipInto("D:\\save");
    seam.answer(ui::mbOK).answer(ui::mbOK);   // two files named UNIT1.PAS; the confirmation
    start();

    EXPECT_FALSE(stillOpen);
    // The confirmation shows the destination in capitals, while the command line checked below
    // keeps the spelling D:\save that was chosen.
    ASSERT_EQ(messages(), (std::vector<std::string>{
                              backup::ClashWarning({{"UNIT1.PAS", {"C:\\LIB\\UNIT1.PAS", "C:\\PROJ\\UNIT1.PAS"}}}),
                              " Will shell to DOS to .ZIP the backup list to... \n\r\n\rD:\\SAVE\\MYAPP.ZIP"}));
    // Index 0 is the name clash warning, so the confirmation is at index 1.
    EXPECT_EQ(seam.questions(ui::Asked::Message)[1].kind, ui::MsgKind::Information);
    EXPECT_EQ(seam.questions(ui::Asked::Message)[1].buttons, ui::mbOK | ui::mbCancel);
    const std::string pattern = runPattern("C:\\TOOLS\\temp");
    EXPECT_EQ(commandLine, "C:\\TOOLS\\PKZ.BAT -m -ex D:\\save\\MYAPP.ZIP " + pattern);
    EXPECT_EQ(arguments, (std::vector<std::string>{"C:\\TOOLS\\PKZ.BAT", "-m", "-ex", "D:\\save\\MYAPP.ZIP", pattern}));
    EXPECT_EQ(show, TExec::Normal);
    // Without this the loop below would check nothing if the hook never saw a notice.
    EXPECT_FALSE(notices.empty());
    for (const auto& n : notices) EXPECT_EQ(n, "Zipping Files in Backup List  Please stand by...");
    // On the screen since before the first file was staged, not only once the wait began.
    EXPECT_EQ(noticeOnScreen, std::vector<bool>{true});

    const std::string archive = tree.host("d/save/MYAPP.ZIP");
    // unzip -t reads each member and verifies its checksum, so status 0 shows more than that the
    // file exists.
    EXPECT_EQ(run("unzip -tq " + quoted(archive)).second, 0);
    EXPECT_EQ(run("unzip -Z1 " + quoted(archive)).first, "UNIT1.DFM\nUNIT1.PAS\n");
    // Two listed files of one name are staged into one: the later one is packed.
    EXPECT_EQ(run("unzip -p " + quoted(archive) + " UNIT1.PAS").first, std::string(50000, 'p'));
    // The staging root was made; the run's own directory in it is gone.
    EXPECT_EQ(tree.names("c/TOOLS"), (std::vector<std::string>{"PKZ.BAT", "PKZIP.EXE", "Temp"}));
    EXPECT_TRUE(tree.names("c/TOOLS/Temp").empty());
    EXPECT_EQ(main->labProgress->text().toStdString(), " Ready");
}

TEST_F(BackupZip, AProgramInARootDirectoryAndPathsWithBlanks)
{
    // The first case checks that a root directory gets no doubled backslash (D:\MYAPP.ZIP), the
    // second that each path with a blank is quoted on its own while the options stay bare.
    struct Case {
        const char* programDir;   // host, below the tree
        const char* dest;         // host, below the tree
        const char* destDos;
        bool minimized;
        std::string expected;
    } cases[] = {
        {"c", "d", "D:\\", false, "C:\\PKZ.BAT -m -ei D:\\MYAPP.ZIP " + runPattern("C:\\temp")},
        {"c/My Tools", "d/My Save", "D:\\My Save", true,
         "\"C:\\My Tools\\PKZ.BAT\" -m -ei \"D:\\My Save\\MYAPP.ZIP\" \"" + runPattern("C:\\My Tools\\temp") + "\""},
    };
    list({"C:\\PROJ\\UNIT1.PAS"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programDir);
        // Moves the program directory and with it the staging root, which is why both cases can
        // expect a run directory ending in -1.
        installArchiver(c.programDir);
        tree.mkdir(c.dest);
        ProgramSettings.ZipMinimized = c.minimized;
        // The message count further down is per case, so the previous case's log must go first.
        seam.clearLog();
        zipInto(c.destDos);
        seam.answer(ui::mbOK);
        start();
        EXPECT_EQ(commandLine, c.expected);
        EXPECT_EQ(show, c.minimized ? TExec::Minimized : TExec::Normal);
        EXPECT_EQ(messages().size(), 1u);
        const std::string archive = tree.host(std::string(c.dest) + "/MYAPP.ZIP");
        EXPECT_EQ(run("unzip -tq " + quoted(archive)).second, 0);
        EXPECT_EQ(run("unzip -Z1 " + quoted(archive)).first, "UNIT1.PAS\n");
        EXPECT_TRUE(tree.exists(std::string(c.programDir) + "/Temp"));
    }
}

TEST_F(BackupZip, WhatStopsThePackingAndWhatItTellsTheUser)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> entries;
        std::vector<ui::Button> answers;   // confirmation first
        std::function<std::vector<std::string>()> expected;   // messages after the confirmation
        bool staged;   // the staging directory was made
        bool open;     // the dialog stayed open
    };
    const std::string longDir = "d/" + std::string(110, 'L') + "/" + std::string(110, 'M');
    const Case cases[] = {
        {"confirmation cancelled", [] {}, {"C:\\PROJ\\UNIT1.PAS"}, {ui::mbCancel},
         [] { return std::vector<std::string>{}; }, false, false},
        {"no PKZIP.EXE", [&] { installArchiver("c/nozip", true, false); }, {"C:\\PROJ\\UNIT1.PAS"}, {ui::mbOK},
         [] { return std::vector<std::string>{LoadStr(1009)}; }, false, false},
        {"no PKZ.BAT", [&] { installArchiver("c/nobat", false, true); }, {"C:\\PROJ\\UNIT1.PAS"}, {ui::mbOK},
         [] { return std::vector<std::string>{LoadStr(1009)}; }, false, false},
        {"command line too long", [&] { tree.mkdir(longDir); }, {"C:\\PROJ\\UNIT1.PAS"}, {ui::mbOK},
         [] { return std::vector<std::string>{LoadStr(1023)}; }, true, false},
        {"an option that is none", [] { ProgramSettings.ZipCompression = "X.ZIP"; }, {"C:\\PROJ\\UNIT1.PAS"},
         {ui::mbOK},
         [] {
             return std::vector<std::string>{"The archiver option X.ZIP (ZipCompression in PELBURY.INI) is not one the "
                                             "archiver knows: -ex, -ef, -ei, -es or -e0."};
         },
         false, false},
        {"an option the archiver does not know", [] { ProgramSettings.ZipCompression = "-"; }, {"C:\\PROJ\\UNIT1.PAS"},
         {ui::mbOK},
         [] {
             return std::vector<std::string>{"The archiver option - (ZipCompression in PELBURY.INI) is not one the "
                                             "archiver knows: -ex, -ef, -ei, -es or -e0."};
         },
         false, false},
        {"an empty list", [] {}, {}, {ui::mbOK},
         [] { return std::vector<std::string>{"The backup list is empty: there is nothing to pack into D:\\MYAPP.ZIP."}; },
         false, false},
        {"a listed file is gone", [] {}, {"C:\\PROJ\\UNIT1.PAS", "C:\\PROJ\\ZGONE.PAS"}, {ui::mbOK},
         [] { return std::vector<std::string>{"Cannot open file C:\\PROJ\\ZGONE.PAS"}; }, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installArchiver("c/TOOLS");
        fs::remove_all(tree.host("c/TOOLS/Temp"));
        tree.write("d/MYAPP.ZIP", "an older archive");
        ProgramSettings.ZipCompression = "-ei";
        main->lstFiles->clear();
        list(c.entries);
        c.arrange();
        seam.clearLog();
        const bool tooLong = std::string(c.name) == "command line too long";
        zipInto(tooLong ? "D:\\" + std::string(110, 'L') + "\\" + std::string(110, 'M') : "D:\\");
        for (ui::Button b : c.answers) seam.answer(b);
        const std::vector<std::string> expected = c.expected();
        for (std::size_t i = 0; i < expected.size(); ++i) seam.answer(ui::mbOK);
        start();

        std::vector<std::string> shown = messages();
        ASSERT_FALSE(shown.empty());
        shown.erase(shown.begin());   // the confirmation
        EXPECT_EQ(shown, expected);
        for (const auto& q : seam.questions(ui::Asked::Message)) {
            if (q.text != messages().front()) {
                EXPECT_EQ(q.kind, ui::MsgKind::Error) << q.text;
            }
        }
        EXPECT_EQ(stillOpen, c.open);
        EXPECT_EQ(tree.read("d/MYAPP.ZIP"), "an older archive");
        const std::string programDir = fs::path(exec::programDirectory()).lexically_relative(tree.root());
        EXPECT_EQ(tree.exists(programDir + "/Temp"), c.staged);
        EXPECT_EQ(seam.pending(), 0u);
    }
}

// No DOS path holds a '"': the directory is refused with the message for a
// destination that cannot take the files, naming it; nothing is staged or
// copied and the dialog stays open for another choice. It is refused before
// any question: files of one name are not announced for it.
TEST_F(BackupZip, ADestinationNoDosPathCanHoldIsRefusedForBothRuns)
{
    tree.mkdir("d/A\" *.* \"B");
    tree.write("c/lib/UNIT1.PAS", "unit Unit1;");
    list({"C:\\PROJ\\UNIT1.PAS", "C:\\LIB\\UNIT1.PAS"});
    for (const bool zip : {true, false}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        seam.clearLog();
        dialog([&](TBackupForm& f) {
            f.Dir1->setDirectory("D:\\A\" *.* \"B");
            f.chkZip->setChecked(zip);
            f.cmdBackup->click();
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
        })
            .answer(ui::mbOK);
        start();
        EXPECT_EQ(messages(), std::vector<std::string>{LoadStr(1021) + "\n\nD:\\A\" *.* \"B"});
        EXPECT_EQ(seam.questions(ui::Asked::Message)[0].kind, ui::MsgKind::Error);
        EXPECT_TRUE(tree.names("d/A\" *.* \"B").empty());
        EXPECT_FALSE(tree.exists("c/TOOLS/Temp"));
    }
}

TEST_F(BackupZip, TheFreeSpaceWarningComesFirstForTheZipBranchToo)
{
    list({"C:\\PROJ\\UNIT1.PAS"});
    tree.mkdir("d/save");
    dialog([&](TBackupForm& f) {
        f.Dir1->setDirectory("D:\\save");
        f.chkZip->setChecked(true);
        // The drive's directory disappears after it was chosen, so the free space cannot be
        // determined and the warning shows -1. It is put back within the callback, once the click
        // has returned.
        fs::rename(tree.host("d"), tree.host("d-gone"));
        f.cmdBackup->click();
        fs::rename(tree.host("d-gone"), tree.host("d"));
    })
        .answer(ui::mbOK)        // the warning
        .answer(ui::mbCancel);   // the confirmation
    start();
    EXPECT_FALSE(stillOpen);
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], LoadStr(1010) + "-1" + LoadStr(1020));
    // rfind with position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(shown[1].rfind(LoadStr(1091), 0), 0u);
    EXPECT_FALSE(tree.exists("c/TOOLS/Temp"));
}

TEST_F(BackupZip, ShowErrorMsgSaysWhichKindOfStartFailure)
{
    list({});
    dialog([&](TBackupForm& f) {
        // The codes 21 and 22 sit on either side of the change of message: 0, 2 and 21 give string
        // 1023, while 22, 31 and 1000 give 1009.
        for (std::uint16_t code : {0, 2, 21, 22, 31, 1000}) f.ShowErrorMsg(code);
    });
    // The callback runs only in start(), so the six answers are queued in time, one for each code.
    for (int i = 0; i < 6; ++i) seam.answer(ui::mbOK);
    start();
    EXPECT_EQ(messages(), (std::vector<std::string>{LoadStr(1023), LoadStr(1023), LoadStr(1023), LoadStr(1009),
                                                    LoadStr(1009), LoadStr(1009)}));
    EXPECT_EQ(seam.beeps(), 6);
    for (const auto& q : seam.questions(ui::Asked::Message)) {
        EXPECT_EQ(q.kind, ui::MsgKind::Error);
        EXPECT_EQ(q.buttons, ui::mbOK);
    }
}
