// Restore Backup in the window, operated through the scripted seam: the
// preview of what the run will do, the question for a file that differs,
// and the ways out that write nothing.
#include "window/Frmrestore.h"

#include "core/backup/Generations.h"

#include "support/backup_window.h"

#include <QListWidget>
#include <QRadioButton>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class RestoreDialog : public BackupWindow {
protected:
    RestoreDialog()
    {
        tree.write("c/proj/MYAPP.DPR", "program MyApp;");
        tree.write("c/proj/Unit1.pas", "unit Unit1; { edited since }");
        tree.write("c/lib/Unit2.pas", "unit Unit2;");
        // A flat backup: Unit1 as it was, Unit2 as it is, MYAPP.RES gone since.
        tree.write("d/save/UNIT1.PAS", "unit Unit1;");
        tree.write("d/save/UNIT2.PAS", "unit Unit2;");
        tree.write("d/save/MYAPP.RES", "resources");
        list({"C:\\LIB\\UNIT2.PAS", "C:\\PROJ\\MYAPP.RES", "C:\\PROJ\\UNIT1.PAS", "C:\\PROJ\\UNIT3.PAS"});
    }

    // Opens Restore Backup... and runs `operate` on the live dialog; the
    // answers for the run's questions follow.
    ui::ScriptedSeam& restore(std::function<void(TFormRestore&)> operate)
    {
        return seam.form([this, operate](QDialog& d) {
            auto& form = dynamic_cast<TFormRestore&>(d);
            operate(form);
            for (int i = 0; i < form.lstPreview->count(); ++i)
                preview.push_back(form.lstPreview->item(i)->text().toStdString());
            summary = form.labSummary->text().toStdString();
            summaryFits = form.labSummary->heightForWidth(form.labSummary->width()) <= form.labSummary->height();
            return form.result();
        });
    }
    static void previewOf(TFormRestore& f, const char* backup)
    {
        f.txtBackup->setText(backup);
        f.cmdPreview->click();
    }

    std::vector<std::string> preview;
    std::string summary;
    bool summaryFits = false;
};

} // namespace

TEST_F(RestoreDialog, ThePreviewShowsWhatTheRunWouldDoAndCancelWritesNothing)
{
    restore([](TFormRestore& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), "Restore Backup");
        EXPECT_TRUE(f.optOwnPlaces->isChecked());
        EXPECT_FALSE(f.OKBtn->isEnabled()) << "nothing to run before a preview";
        previewOf(f, "D:\\SAVE");
        EXPECT_TRUE(f.OKBtn->isEnabled());
        f.CancelBtn->click();
    });
    main->mnuRestore->trigger();
    EXPECT_THAT(preview, ElementsAre("restore: C:\\PROJ\\MYAPP.RES", "differs, asked: C:\\PROJ\\UNIT1.PAS",
                                     "missing from the backup: C:\\PROJ\\UNIT3.PAS (D:\\SAVE\\UNIT3.PAS)"));
    EXPECT_EQ(summary, "1 file to restore from D:\\SAVE, 1 already as in the backup.");
    EXPECT_FALSE(tree.exists("c/proj/MYAPP.RES"));
    EXPECT_EQ(tree.read("c/proj/Unit1.pas"), "unit Unit1; { edited since }");
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(RestoreDialog, AChangedChoiceDropsThePreviewAndADirectoryTakesTheFilesInTheirFolders)
{
    restore([](TFormRestore& f) {
        previewOf(f, "D:\\SAVE");
        f.optDirectory->setChecked(true);
        EXPECT_FALSE(f.OKBtn->isEnabled()) << "OK runs only what was previewed";
        f.txtDirectory->setText("D:\\OUT");
        f.cmdPreview->click();
        f.OKBtn->click();
    }).answer(ui::mbOK);
    main->mnuRestore->trigger();
    EXPECT_EQ(tree.read("d/OUT/lib/Unit2.pas"), "unit Unit2;");
    EXPECT_EQ(tree.read("d/OUT/proj/Unit1.pas"), "unit Unit1;");
    EXPECT_EQ(tree.read("d/OUT/proj/MYAPP.RES"), "resources");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_THAT(messages()[0], HasSubstr("Restored 3 files from D:\\SAVE"));
    EXPECT_THAT(messages()[0], HasSubstr("Missing from the backup:\nD:\\OUT\\proj\\UNIT3.PAS"));
}

TEST_F(RestoreDialog, AFileThatDiffersIsAskedAboutAndEachAnswerDoesWhatItSays)
{
    struct Case {
        ui::Button answer;
        const char* unit1;
        bool resWritten;
    } cases[] = {
        {ui::mbYes, "unit Unit1;", true},
        {ui::mbNo, "unit Unit1; { edited since }", true},
        // Cancel stops there: the file after it is not written either.
        {ui::mbCancel, "unit Unit1; { edited since }", false},
    };
    // The differing file first, the missing one after it.
    main->lstFiles->clear();
    list({"C:\\PROJ\\UNIT1.PAS", "C:\\PROJ\\ZZ\\MYAPP.RES"});
    tree.write("d/save/MYAPP.RES", "resources");
    for (const Case& c : cases) {
        seam.clearLog();
        tree.write("c/proj/Unit1.pas", "unit Unit1; { edited since }");
        std::filesystem::remove_all(tree.host("c/proj/ZZ"));
        restore([](TFormRestore& f) {
            previewOf(f, "D:\\SAVE");
            f.OKBtn->click();
        }).answer(c.answer).answer(ui::mbOK);
        main->mnuRestore->trigger();
        const auto asked = messages();
        ASSERT_EQ(asked.size(), 2u) << c.answer;
        EXPECT_EQ(asked[0], "C:\\PROJ\\UNIT1.PAS differs from its copy in the backup.\n\nReplace it with the backup's copy?");
        EXPECT_EQ(tree.read("c/proj/Unit1.pas"), c.unit1) << c.answer;
        EXPECT_EQ(tree.exists("c/proj/ZZ/MYAPP.RES"), c.resWritten) << c.answer;
        EXPECT_EQ(asked[1].starts_with("The restore was cancelled."), c.answer == ui::mbCancel) << asked[1];
        EXPECT_EQ(seam.pending(), 0u);
    }
}

TEST_F(RestoreDialog, ABrowsedBackupWithOverwriteAsksNothingAndWithoutAListEveryFileGoesBelowTheDirectory)
{
    // A file of a backup directory picked in the file dialog stands for the directory.
    restore([](TFormRestore& f) {
        f.chkOverwrite->setChecked(true);
        f.cmdBrowse->click();
        EXPECT_EQ(f.txtBackup->text().toStdString(), "D:\\SAVE");
        f.cmdPreview->click();
        f.OKBtn->click();
    }).open("D:\\SAVE\\UNIT2.PAS").answer(ui::mbOK);
    main->mnuRestore->trigger();
    EXPECT_EQ(tree.read("c/proj/Unit1.pas"), "unit Unit1;");
    EXPECT_EQ(messages().size(), 1u) << "only the closing box";

    main->lstFiles->clear();
    main->EnableListCommands(false);
    restore([](TFormRestore& f) {
        EXPECT_FALSE(f.optOwnPlaces->isEnabled());
        EXPECT_TRUE(f.optDirectory->isChecked());
        f.txtDirectory->setText("D:\\ALL");
        previewOf(f, "D:\\SAVE");
        f.OKBtn->click();
    }).answer(ui::mbOK);
    main->mnuRestore->trigger();
    EXPECT_THAT(tree.names("d/ALL"), ElementsAre("MYAPP.RES", "UNIT1.PAS", "UNIT2.PAS"));
}

TEST_F(RestoreDialog, ADirectoryOfDatedBackupsIsPreviewedFromItsNewestAndTheSummaryFits)
{
    const std::string older = "d/generations with a long name/MYAPP-20260101-120000";
    const std::string newer = "d/generations with a long name/MYAPP-20260102-120000";
    for (const std::string& folder : {older, newer}) {
        tree.write(folder + "/UNIT1.PAS", "unit Unit1;");
        tree.write(folder + "/UNIT2.PAS", "unit Unit2;");
        tree.write(folder + "/MYAPP.RES", "resources");
    }
    backup::WriteManifest("D:\\generations with a long name\\MYAPP-20260101-120000", false);
    backup::WriteManifest("D:\\generations with a long name\\MYAPP-20260102-120000", false);
    restore([](TFormRestore& f) {
        previewOf(f, "D:\\generations with a long name");
        f.CancelBtn->click();
    });
    main->mnuRestore->trigger();
    EXPECT_THAT(summary, HasSubstr("The newest dated backup: "));
    EXPECT_THAT(summary, HasSubstr("MYAPP-20260102-120000"));
    EXPECT_TRUE(summaryFits) << summary;
}
