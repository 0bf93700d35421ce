// The preferences dialog and its directory browser, operated live through the
// scripted seam from the main window's Preferences... command.
#include "platform/testing/faults.h"
#include "window/Frmmain.h"
#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"
#include "platform/widgets/DosFileDialog.h"
#include "platform/widgets/QtSeam.h"
#include "platform/testing/ScriptedSeam.h"
#include "platform/ui/application.h"
#include "platform/widgets/FileCtrl.h"
#include "window/Frmbrows.h"
#include "window/Frmsetti.h"
#include "core/settings/SettingsStore.h"
#include "support/backup_tree.h"
#include "support/help_requests.h"
#include "support/settings_files.h"

#include <QAction>
#include <QCheckBox>
#include <QSignalSpy>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace {

// toStdString gives UTF-8, so a non-ASCII character is compared by its bytes; the source literals
// must be UTF-8 as well.
std::string text(const QLineEdit* e) { return e->text().toStdString(); }
std::string text(const QLabel* l) { return l->text().toStdString(); }

// Fixture for the tests that open the dialog through the main window. The scripted seam plays the
// user's part, while SettingsFile supplies the settings file that given() fills and stored() reads
// back.
class Preferences : public ::testing::Test, protected testsupport::SettingsFile {
protected:
    void SetUp() override
    {
        // Both places that hold settings are cleared: the directory on disk and the global
        // ProgramSettings record. Without the second step, values set by one test would still be
        // in memory for the next.
        fs::remove_all(directory());
        ProgramSettings = TProgramSettings();
    }

    // Opens Preferences... and runs `script` on the live dialog.
    void withPreferences(TMainForm& main, const std::function<int(TFormSettings&)>& script)
    {
        // The script is queued before the command is triggered, because the dialog opens, runs and
        // closes inside trigger(). The lambda may hold `script` by reference since it is used up
        // before this method returns.
        seam.form([&](QDialog& dlg) {
            auto* form = qobject_cast<TFormSettings*>(&dlg);
            if (!form) throw ui::ScriptError("not the preferences dialog");
            return script(*form);
        });
        main.mnuPrgSettings->trigger();
        // A dialog that never opened would leave its script queued and none of the expectations in
        // it would have run, so an empty queue is what proves that the script was played.
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_EQ(FormSettings, nullptr) << "the dialog is freed when it closes";
    }

    ui::ScriptedSeam seam;
    HelpRequestRecorder help;
};

TEST_F(Preferences, OkWritesEveryKeyInItsOrderIntoAnEmptyFileAndTheNextOpeningShowsIt)
{
    TMainForm main;
    withPreferences(main, [&](TFormSettings& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), "Pelbury Settings");
        EXPECT_EQ(f.size(), QSize(427, 205));
        EXPECT_EQ(f.TabbedNotebook1->currentIndex(), 0);
        EXPECT_EQ(text(main.labProgress), " Change Program Settings");
        EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
        f.txtDefDir->setText("c:\\projects");
        f.chkMakFile->setChecked(true);
        f.chkAlwaysZip->setChecked(true);
        f.chkZipMinimized->setChecked(true);
        f.btnImplode->setChecked(true);
        f.txtVBDirectory->setText("z:\\opt\\ide\\bin\\ide");
        f.optCurrentProj->setChecked(true);
        f.chkVBMinimized->setChecked(true);
        f.OKBtn->click();
        return QDialog::Accepted;
    });
    EXPECT_EQ(stored(), "[Settings]\n"
                        "DefPath=C:\\PROJECTS\n"
                        "IncMak=1\n"
                        "Overwrite=0\n"
                        "ZipFiles=1\n"
                        "Complete=0\n"
                        "KeepFolders=0\n"
                        "KeepDates=0\n"
                        "DatedBackups=0\n"
                        "KeepBackups=0\n"
                        "UpdateOnly=0\n"
                        "\n"
                        "[Zip Options]\n"
                        "ZipMinimized=1\n"
                        "ZipCompression=-ef\n"
                        "\n"
                        "[Delphi]\n"
                        "DelphiPath=Z:\\OPT\\IDE\\BIN\\IDE\n"
                        "Run=Project\n"
                        "Minimized=1\n");
    EXPECT_EQ(ProgramSettings.DefPath.str(), "C:\\PROJECTS");
    EXPECT_EQ(ProgramSettings.DelphiPath.str(), "Z:\\OPT\\IDE\\BIN\\IDE");
    EXPECT_EQ(ProgramSettings.Run.str(), "Project");
    EXPECT_EQ(ProgramSettings.ZipCompression.str(), "-ef");
    EXPECT_TRUE(ProgramSettings.Minimized);
    EXPECT_TRUE(ProgramSettings.ZipMinimized);
    EXPECT_TRUE(main.mnuInclude->isChecked());
    EXPECT_EQ(text(main.labProgress), " Ready");

    TMainForm again;
    withPreferences(again, [&](TFormSettings& f) {
        EXPECT_EQ(text(f.txtDefDir), "C:\\PROJECTS");
        EXPECT_EQ(text(f.txtVBDirectory), "Z:\\OPT\\IDE\\BIN\\IDE");
        EXPECT_TRUE(f.chkMakFile->isChecked());
        EXPECT_FALSE(f.chkAlwaysOverwrite->isChecked());
        EXPECT_TRUE(f.chkAlwaysZip->isChecked());
        EXPECT_TRUE(f.chkZipMinimized->isChecked());
        EXPECT_TRUE(f.btnImplode->isChecked());
        EXPECT_TRUE(f.optCurrentProj->isChecked());
        EXPECT_TRUE(f.chkVBMinimized->isChecked());
        return QDialog::Rejected;
    });
}

TEST_F(Preferences, TheBrowseButtonsSitWhereLaidOutBesideTheirWholeBoldLabels)
{
    TMainForm main;
    // Built directly, without the seam or the menu command, because only the layout is examined.
    // The callback it requires is given an empty body.
    TFormSettings f(main, [](bool) {});
    struct Case {
        const QLabel* label;
        const QPushButton* button;
        int left;
    };
    for (const Case& c : {Case{f.Label1, f.cmdBrowse, 147}, Case{f.Label2, f.Button1, 150}}) {
        SCOPED_TRACE(c.label->text().toStdString());
        EXPECT_EQ(c.button->geometry(), QRect(c.left, 20, 89, 21));
        EXPECT_TRUE(c.label->font().bold());
        EXPECT_EQ(c.label->x(), 24);
        // The text must fit between the label's left edge at 24 and a gap of 4 before the button.
        // For cmdBrowse that leaves 147 - 4 - 24 = 119 pixels, for Button1 150 - 4 - 24 = 122.
        // Measuring with the label's own font takes the bold face into account.
        EXPECT_LE(QFontMetrics(c.label->font()).horizontalAdvance(c.label->text()), c.left - 4 - 24);
        // QRect::right() is the last column inside the rectangle, so being less than the button's
        // left edge means that the two do not overlap.
        EXPECT_LT(c.label->geometry().right(), c.left);
    }
}

TEST_F(Preferences, CreationSelectsTheStoredMethodAndRunExactly)
{
    struct Case {
        const char* zip;      // stored ZipCompression, nullptr for none
        const char* run;      // stored Run, nullptr for none
        // A pointer to member lets the table name a button before any dialog exists; it is applied
        // to the live form inside the script.
        QRadioButton* TFormSettings::*method;   // nullptr: no method selected
        bool newProject;
    };
    // The match is exact and case-sensitive. "-EF" selects no method although "-ef" selects
    // btnImplode, and "new" counts as something other than "New", so the current project is
    // selected. A missing Run behaves like "New", while an unknown one such as "Other" falls to
    // the current project.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true},
        {"-ei", "New", nullptr, true},
        {"-EF", "new", nullptr, false},
        {"-ex", "Project", &TFormSettings::btnMax, false},
        {"-ef", "Other", &TFormSettings::btnImplode, false},
        {"-es", "New", &TFormSettings::btnShrink, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zip ? c.zip : "(none)") + " / " + (c.run ? c.run : "(none)"));
        std::string ini;
        if (c.zip) ini += std::string("[Zip Options]\nZipCompression=") + c.zip + "\n";
        if (c.run) ini += std::string("[Delphi]\nRun=") + c.run + "\n";
        // The file of the previous case has to go first, since a case with neither value writes
        // none and would otherwise read the old one. The new file is in place before the main
        // window is created.
        fs::remove_all(directory());
        if (!ini.empty()) given(ini);
        TMainForm main;
        withPreferences(main, [&](TFormSettings& f) {
            // The null test comes first because applying a null member pointer is undefined. With
            // no method expected, the right side is false for all three buttons, so each must be
            // unchecked.
            for (QRadioButton* b : {f.btnMax, f.btnImplode, f.btnShrink})
                EXPECT_EQ(b->isChecked(), c.method && b == f.*c.method) << b->objectName().toStdString();
            EXPECT_EQ(f.optNewProj->isChecked(), c.newProject);
            EXPECT_EQ(f.optCurrentProj->isChecked(), !c.newProject);
            return QDialog::Rejected;
        });
    }
}

// -ei belongs to none of the three buttons, so OK has no choice to store and must keep the old
// value. The second opening shows that a real choice does replace it.
TEST_F(Preferences, WithNoMethodSelectedOkLeavesTheStoredOptionAlone)
{
    given("[Zip Options]\nZipCompression=-ei\n");
    TMainForm main;
    withPreferences(main, [](TFormSettings& f) {
        f.OKBtn->click();
        return QDialog::Accepted;
    });
    const std::string ini = stored();
    // Equal first and last positions mean that the key does not occur twice. They are also equal
    // when the key is absent, as both are npos, so the next check is needed to show that it is
    // there.
    EXPECT_EQ(ini.find("ZipCompression"), ini.rfind("ZipCompression")) << ini;
    EXPECT_NE(ini.find("ZipCompression=-ei\n"), std::string::npos) << ini;
    EXPECT_EQ(ProgramSettings.ZipCompression.str(), "-ei");

    // Still none selected next time; picking one then replaces the value.
    withPreferences(main, [](TFormSettings& f) {
        EXPECT_FALSE(f.btnMax->isChecked() || f.btnImplode->isChecked() || f.btnShrink->isChecked());
        // click() rather than setChecked() goes the way a user does; the other two buttons must
        // remain off.
        f.btnShrink->click();
        EXPECT_FALSE(f.btnMax->isChecked() || f.btnImplode->isChecked());
        f.OKBtn->click();
        return QDialog::Accepted;
    });
    EXPECT_NE(stored().find("ZipCompression=-es\n"), std::string::npos) << stored();
}

TEST_F(Preferences, CancelEscAndCloseWriteNothingButRestoreTheIncludeMark)
{
    // Key order, line ends and the missing keys all differ from what OK writes, so even a rewrite
    // with unchanged values would show when the file is compared afterwards.
    const std::string ini = "[Settings]\r\nIncMak=1\r\nDefPath=C:\\KEEP\r\n[Zip Options]\r\nZipCompression=-ex\r\n";
    const std::vector<std::pair<const char*, std::function<void(TFormSettings&)>>> closers = {
        {"Cancel", [](TFormSettings& f) { f.CancelBtn->click(); }},
        {"Esc", [](TFormSettings& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"Close", [](TFormSettings& f) { f.close(); }},
    };
    for (const auto& [how, closeIt] : closers) {
        SCOPED_TRACE(how);
        given(ini);
        // The record is global and would otherwise carry over from the previous way of closing.
        ProgramSettings = TProgramSettings();
        TMainForm main;
        // The stored value is 1, so the menu mark is first switched off. Only then can the later
        // checks tell a restored mark from one that was never touched.
        main.mnuInclude->trigger();   // the Edit menu's own toggle
        ASSERT_FALSE(main.mnuInclude->isChecked());
        // Taken before the dialog opens, so that the check after closing compares with what the
        // record really held.
        const std::string defPath = ProgramSettings.DefPath.str();
        withPreferences(main, [&](TFormSettings& f) {
            EXPECT_TRUE(main.mnuInclude->isChecked()) << "creation marks the stored value";
            // Each kind of setting is changed before closing, so that any value leaking into the
            // file or the record shows up below.
            f.txtDefDir->setText("C:\\ELSEWHERE");
            f.chkMakFile->setChecked(false);
            f.chkAlwaysOverwrite->setChecked(true);
            f.chkAlwaysZip->setChecked(true);
            f.chkZipMinimized->setChecked(true);
            f.btnShrink->setChecked(true);
            f.txtVBDirectory->setText("C:\\IDE");
            f.optCurrentProj->setChecked(true);
            f.chkVBMinimized->setChecked(true);
            closeIt(f);
            return QDialog::Rejected;
        });
        EXPECT_EQ(stored(), ini);
        EXPECT_TRUE(main.mnuInclude->isChecked());
        EXPECT_EQ(ProgramSettings.DefPath.str(), defPath);
        EXPECT_EQ(ProgramSettings.DelphiPath.str(), "");
        EXPECT_EQ(ProgramSettings.Run.str(), "New");
        EXPECT_EQ(ProgramSettings.ZipCompression.str(), "-ex");
        EXPECT_FALSE(ProgramSettings.Minimized || ProgramSettings.ZipMinimized);
        EXPECT_EQ(text(main.labProgress), " Ready");
    }
}

TEST_F(Preferences, ARefusedWriteIsShownAndTheDialogStillCloses)
{
    TMainForm main;
    withPreferences(main, [&](TFormSettings& f) {
        f.txtDefDir->setText("C:\\PROJ");
        // The answer is queued inside the script because the error box appears during the click on
        // OK, while this dialog is still open.
        seam.answer(ui::mbOK);
        // Armed just before the click and cleared just after it, so that the fault can only strike
        // what OK does and not a later write by this or another test.
        dos::injectWriteFault(1, dos::DiskFull);
        f.OKBtn->click();
        dos::clearFaults();
        EXPECT_FALSE(f.isVisible());
        return QDialog::Accepted;
    });
    const auto boxes = seam.questions(ui::Asked::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::MsgKind::Error);
    EXPECT_EQ(boxes[0].text, "Unable to write to PELBURY.INI");
    EXPECT_FALSE(fs::exists(path()));
    // The record takes the new value although the file could not be written: the running program
    // uses the setting, but it is not on disk.
    EXPECT_EQ(ProgramSettings.DefPath.str(), "C:\\PROJ");
    EXPECT_EQ(text(main.labProgress), " Ready");
}

TEST_F(Preferences, LongPathsKeep128InTheRecordAnd255InTheFile)
{
    // 3 + 197 = 200 characters, which is over the record's 128 but under the 255 of a line in the
    // file.
    const std::string stored200 = "C:\\" + std::string(197, 'D');
    given("[Settings]\nDefPath=" + stored200 + "\n");
    TMainForm main;
    // 3 + 297 = 300 characters, over both limits. Only capitals are used, so the change of case
    // cannot affect the comparison.
    const std::string typed = "C:\\" + std::string(297, 'V');
    withPreferences(main, [&](TFormSettings& f) {
        EXPECT_EQ(text(f.txtDefDir), stored200.substr(0, 128)) << "the field shows the record's value";
        f.txtVBDirectory->setText(QString::fromStdString(typed));
        EXPECT_EQ(text(f.txtVBDirectory), typed) << "the field takes more than 128 characters";
        f.OKBtn->click();
        return QDialog::Accepted;
    });
    EXPECT_EQ(ProgramSettings.DelphiPath.str(), typed.substr(0, 128));
    // The typed path reaches the file from the field, not from the record, and so keeps 255 of its
    // 300 characters.
    EXPECT_NE(stored().find("DelphiPath=" + typed.substr(0, 255) + "\n"), std::string::npos);
    // This field was filled from the record and already held only 128 characters, so pressing OK
    // shortens the stored 200 to 128 even though nobody edited it.
    EXPECT_NE(stored().find("DefPath=" + stored200.substr(0, 128) + "\n"), std::string::npos);
}

TEST_F(Preferences, PathFieldsTurnWhatIsTypedIntoCapitals)
{
    TMainForm main;
    withPreferences(main, [](TFormSettings& f) {
        f.txtDefDir->setFocus();
        QTest::keyClicks(f.txtDefDir, "c:\\proj\\");
        // insert() brings the whole text in at once without key events, so the capitals cannot
        // depend on key handling alone.
        f.txtDefDir->insert("ünit");   // as pasted
        EXPECT_EQ(text(f.txtDefDir), "C:\\PROJ\\üNIT") << "only ASCII letters change case";
        return QDialog::Rejected;
    });
}

// Adds two mapped drives to the Preferences fixture, for the tests of the directory browser and of
// the program file dialog.
class Browser : public Preferences {
protected:
    void SetUp() override
    {
        Preferences::SetUp();
        tree_.mkdir("c/Work/Sub");
        tree_.mkdir("d/Backups");
        // Each drive keeps its own current directory. D is set first and C last, which leaves
        // C:\WORK current while D still remembers D:\BACKUPS for the moment the browser switches
        // to it.
        dos::changeDirectory("D:\\BACKUPS");
        dos::changeDirectory("C:\\WORK");
    }

    // Opens the browser from the dialog's Browse... button and runs `script` on it.
    void browse(TFormSettings& f, const std::function<int(TBrowseDlg&)>& script)
    {
        // Called from inside the script of the preferences dialog, so this is a second, nested
        // form. As there, the script is queued before the click that opens the browser.
        seam.form([&](QDialog& dlg) {
            auto* b = qobject_cast<TBrowseDlg*>(&dlg);
            if (!b) throw ui::ScriptError("not the browser");
            // The global pointer names the browser while it is open and must be null again after
            // the click returns.
            EXPECT_EQ(BrowseDlg, b);
            EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
            return script(*b);
        });
        f.cmdBrowse->click();
        EXPECT_EQ(BrowseDlg, nullptr);
    }

    BackupTree tree_;   // c/ and d/ as drives C and D
};

TEST_F(Browser, OkPutsTheFullPathIntoTheFieldAndCancelLeavesIt)
{
    TMainForm main;
    withPreferences(main, [&](TFormSettings& f) {
        f.txtDefDir->setText("C:\\BEFORE");
        browse(f, [](TBrowseDlg& b) {
            EXPECT_EQ(b.windowTitle().toStdString(), "Browse for Target Directory");
            EXPECT_EQ(b.Dir1->directory(), "C:\\Work") << "starts at the current directory, not the field's";
            EXPECT_EQ(b.Drive1->drive(), 'C');
            // The browser is moved before it is cancelled, so an unchanged field shows that the
            // choice was dropped and not merely that it was the same.
            b.Dir1->setDirectory("C:\\Work\\Sub");
            b.cmdCancel->click();
            return QDialog::Rejected;
        });
        EXPECT_EQ(text(f.txtDefDir), "C:\\BEFORE");

        browse(f, [](TBrowseDlg& b) {
            b.Drive1->setDrive('d');
            EXPECT_EQ(b.Dir1->directory(), "D:\\Backups") << "the drive's current directory";
            b.Drive1->setDrive('D');   // the drive shown: nothing changes
            EXPECT_EQ(b.Dir1->directory(), "D:\\Backups");
            b.Dir1->setDirectory("D:\\");
            b.cmdOK->click();
            return QDialog::Accepted;
        });
        EXPECT_EQ(text(f.txtDefDir), "D:\\");

        browse(f, [](TBrowseDlg& b) {
            b.Dir1->setDirectory("C:\\Work\\Sub");
            QTest::keyClick(&b, Qt::Key_Return);   // OK is the default button
            return QDialog::Accepted;
        });
        EXPECT_EQ(text(f.txtDefDir), "C:\\WORK\\SUB");
        return QDialog::Rejected;
    });
}

// The dialog is cancelled once and confirmed once. The chosen name has no extension and is
// accepted although the filter says *.exe; it reaches the field in capitals.
TEST_F(Browser, IdeBrowsePutsTheChosenProgramIntoTheField)
{
    TMainForm main;
    withPreferences(main, [&](TFormSettings& f) {
        f.txtVBDirectory->setText("C:\\OLD");
        seam.cancelFileDialog();
        f.Button1->click();
        EXPECT_EQ(text(f.txtVBDirectory), "C:\\OLD");

        seam.open("C:\\Work\\Sub\\ide");
        f.Button1->click();
        EXPECT_EQ(text(f.txtVBDirectory), "C:\\WORK\\SUB\\IDE");
        return QDialog::Rejected;
    });
    const auto asked = seam.questions(ui::Asked::Open);
    ASSERT_EQ(asked.size(), 2u);
    const ui::FileDialogSettings& s = asked[0].file;
    EXPECT_EQ(s.title, "Browse for VB...");
    EXPECT_EQ(s.filter, "Program Files (*.exe)|*.exe");
    EXPECT_EQ(s.initialDir, "");
    EXPECT_EQ(s.fileName, "");
    const unsigned wanted = ui::ofHideReadOnly | ui::ofPathMustExist | ui::ofFileMustExist | ui::ofShowExecutables;
    // Masking with the wanted bits lets the dialog carry further options without failing the test.
    EXPECT_EQ(s.options & wanted, wanted);
}

TEST_F(Browser, TheIdeFilterAlsoListsExecutableFiles)
{
    const fs::path dir = tree_.host("c/Work");
    std::ofstream(dir / "ide") << "#!/bin/sh\n";
    // The execute permission is the only thing that qualifies "ide", which has no .exe ending.
    // SETUP.EXE qualifies by name, without that permission being set here, and notes.txt by
    // neither.
    fs::permissions(dir / "ide", fs::perms::owner_all);
    std::ofstream(dir / "notes.txt") << "text\n";
    std::ofstream(dir / "SETUP.EXE") << "MZ";
    TMainForm main;
    TFormSettings settings(main, [](bool) {});
    ui::DosFileDialog dlg(settings.VBOpenDialog, ui::DosFileDialog::Open);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Browse for VB...");
    dlg.dirList->setDirectory(dos::fromHost(dir.string()));
    std::set<std::string> shown;
    // Collected into a set, so the order of the rows does not matter.
    for (int row = 0; row < dlg.fileList->count(); ++row) shown.insert(dlg.fileList->fileName(row));
    EXPECT_EQ(shown, (std::set<std::string>{"SETUP.EXE", "ide"}));
}

TEST_F(Preferences, HelpButtonAsksForTheSettingsTopic)
{
    TMainForm main;
    withPreferences(main, [](TFormSettings& f) {
        f.HelpBtn->click();
        return QDialog::Rejected;
    });
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(help.requests().size(), 1u);
    EXPECT_EQ(help.requests()[0], (HelpRequestRecorder::Request{help::HelpContext, 21, "PELBURY.HLP"}));
}

} // namespace
