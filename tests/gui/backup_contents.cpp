// What a backup holds, in the window: the Backup Contents page of the
// preferences, the warning about files of one name (and its Cancel), a copy
// that keeps folders, and Check Backup List and Verify Backup.
#include "support/backup_window.h"

#include "window/Frmresult.h"
#include "core/backup/Layout.h"
#include "window/Frmsetti.h"
#include "window/HelpCommands.h"
#include "core/settings/SettingsStore.h"
#include "support/settings_files.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTabWidget>

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Sets up a small project on drive C whose two folders each hold a file called Unit1.pas, in
// different letter case, so that a flat backup meets a name clash and one that keeps folders does
// not.
class BackupContents : public BackupWindow {
protected:
    BackupContents()
    {
        tree.write("c/proj/MYAPP.DPR", "program MyApp;\r\nuses\r\n  Unit1 in 'UNIT1.PAS',\r\n  Unit2 in '..\\lib\\unit2.pas';\r\n");
        tree.write("c/proj/Unit1.pas", "unit Unit1;");
        tree.write("c/lib/Unit2.pas", "unit Unit2;");
        tree.write("c/lib/UNIT1.PAS", "the library's own Unit1");
    }
    // ProgramSettings is process-wide; without the reset, KeepFolders set by one test would change
    // how the next test's backup copies.
    ~BackupContents() override { ProgramSettings = TProgramSettings(); }

    std::vector<std::string> resultLines;
    std::string resultSummary;
    // The next form shown is the list window: what it lists is noted.
    void noteResults()
    {
        seam.form([this](QDialog& d) {
            auto& f = dynamic_cast<TResultForm&>(d);
            for (int i = 0; i < f.lstResults->count(); ++i) resultLines.push_back(f.lstResults->item(i)->text().toStdString());
            resultSummary = f.labSummary->text().toStdString();
            return int(QDialog::Accepted);
        });
    }
};

} // namespace

TEST_F(BackupContents, ThePreferencesPageStoresItsKeysAfterTheOthersAndHasItsOwnHelp)
{
    testsupport::SettingsFile settings;
    std::filesystem::remove(settings.path());
    TFormSettings f(*main, [](bool) {});
    EXPECT_FALSE(f.chkComplete->isChecked() || f.chkKeepFolders->isChecked() || f.chkKeepDates->isChecked());
    f.chkKeepFolders->setChecked(true);
    f.chkKeepDates->setChecked(true);
    f.chkDatedBackups->setChecked(true);
    f.txtKeepBackups->setText("3");
    f.chkUpdateOnly->setChecked(true);
    f.OKBtn->click();
    EXPECT_THAT(settings.stored(), ::testing::EndsWith("Minimized=0\n"));
    EXPECT_THAT(settings.stored(), ::testing::HasSubstr("ZipFiles=0\nComplete=0\nKeepFolders=1\nKeepDates=1\n"
                                                        "DatedBackups=1\nKeepBackups=3\nUpdateOnly=1\n"));
    EXPECT_TRUE(ProgramSettings.KeepFolders && ProgramSettings.KeepDates && !ProgramSettings.Complete);

    LoadProgramSettings([](bool) {});
    TFormSettings again(*main, [](bool) {});
    EXPECT_TRUE(again.chkKeepFolders->isChecked());
    EXPECT_TRUE(again.chkKeepDates->isChecked());
    EXPECT_TRUE(again.chkDatedBackups->isChecked() && again.chkUpdateOnly->isChecked());
    EXPECT_EQ(again.txtKeepBackups->text().toStdString(), "3");
    again.TabbedNotebook1->setCurrentIndex(3);
    EXPECT_EQ(again.TabbedNotebook1->tabText(3).toStdString(), "Backup Contents");
    again.HelpBtnClick();
    again.TabbedNotebook1->setCurrentIndex(0);
    again.HelpBtnClick();
    ASSERT_EQ(helpRequests.requests().size(), 2u);
    EXPECT_EQ(helpRequests.requests()[0].data, unsigned(hcBackupContents));
    EXPECT_EQ(helpRequests.requests()[1].data, unsigned(hcPreferences));
}

TEST_F(BackupContents, FilesOfOneNameAreAnnouncedAndCancelStopsBeforeAnyCopy)
{
    tree.mkdir("d/save");
    list({"C:\\LIB\\UNIT1.PAS", "C:\\PROJ\\UNIT1.PAS", "C:\\LIB\\UNIT2.PAS"});
    dialog([](TBackupForm& f) {
        f.Dir1->setDirectory("D:\\save");
        f.cmdBackup->click();
    }).answer(ui::mbCancel);
    start();
    EXPECT_FALSE(stillOpen);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], backup::ClashWarning({{"UNIT1.PAS", {"C:\\LIB\\UNIT1.PAS", "C:\\PROJ\\UNIT1.PAS"}}}));
    // Both files would be written to the same name in D:\save, and the one later in the list would
    // replace the other, so the warning names the C:\PROJ file as kept. UNIT2.PAS occurs once and
    // is left out.
    EXPECT_THAT(messages()[0], ::testing::HasSubstr("UNIT1.PAS: C:\\PROJ\\UNIT1.PAS is kept; not C:\\LIB\\UNIT1.PAS"));
    EXPECT_TRUE(tree.names("d/save").empty());
}

TEST_F(BackupContents, KeepFoldersCopiesEachFileIntoItsFolderInItsOwnCaseWithoutAWarning)
{
    ProgramSettings.KeepFolders = true;
    tree.mkdir("d/save");
    list({"C:\\LIB\\UNIT1.PAS", "C:\\LIB\\UNIT2.PAS", "C:\\PROJ\\UNIT1.PAS"});
    dialog([](TBackupForm& f) {
        f.Dir1->setDirectory("D:\\save");
        f.cmdBackup->click();
    });
    start();
    EXPECT_TRUE(messages().empty());
    // Names are expected in the host's spelling: the list says C:\PROJ\UNIT1.PAS, while the copy
    // is proj\Unit1.pas as on drive C.
    EXPECT_THAT(tree.names("d/save"), ElementsAre("lib", "proj"));
    EXPECT_THAT(tree.names("d/save/lib"), ElementsAre("UNIT1.PAS", "Unit2.pas"));
    EXPECT_EQ(tree.read("d/save/proj/Unit1.pas"), "unit Unit1;");
    EXPECT_EQ(turns.back().destination, "D:\\save\\proj\\Unit1.pas");
}

TEST_F(BackupContents, CopyOnlyWhatChangedAsksNothingAndLeavesWhatIsUpToDate)
{
    ProgramSettings.UpdateOnly = true;
    tree.mkdir("d/save");
    list({"C:\\LIB\\UNIT2.PAS", "C:\\PROJ\\UNIT1.PAS"});
    for (int run = 0; run < 2; ++run) {
        dialog([](TBackupForm& f) {
            f.Dir1->setDirectory("D:\\save");
            f.cmdBackup->click();
        });
        start();
    }
    EXPECT_TRUE(messages().empty()) << "no question for the files already there";
    EXPECT_EQ(std::filesystem::last_write_time(tree.host("d/save/UNIT1.PAS")),
              std::filesystem::last_write_time(tree.host("c/proj/Unit1.pas")));
}

TEST_F(BackupContents, DatedBackupsGoIntoFoldersOfTheirOwnAndTheNewestStay)
{
    ProgramSettings.DatedBackups = true;
    ProgramSettings.KeepBackups = 1;
    tree.mkdir("d/save");
    list({"C:\\PROJ\\UNIT1.PAS"});
    for (int run = 0; run < 2; ++run) {
        auto& script = dialog([](TBackupForm& f) {
            f.Dir1->setDirectory("D:\\save");
            f.cmdBackup->click();
        });
        if (run == 1) script.answer(ui::mbOK);
        start();
    }
    EXPECT_EQ(seam.pending(), 0u);
    const std::vector<std::string> names = tree.names("d/save");
    ASSERT_EQ(names.size(), 1u) << "the older one was pruned";
    EXPECT_TRUE(names[0].starts_with("MYAPP-")) << names[0];
    EXPECT_EQ(tree.read("d/save/" + names[0] + "/UNIT1.PAS"), "unit Unit1;");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_THAT(messages()[0], ::testing::StartsWith("Removed older backups:\nD:\\save\\MYAPP-"));
}

TEST_F(BackupContents, CheckAndVerifyShowWhatTheyFoundInAListWindow)
{
    // The list lacks Unit2, which the project names, and the project file.
    list({"C:\\PROJ\\UNIT1.PAS"});
    noteResults();
    main->mnuCheck->trigger();
    EXPECT_THAT(resultLines, ElementsAre("C:\\LIB\\UNIT2.PAS", "C:\\PROJ\\MYAPP.DPR"));
    EXPECT_EQ(resultSummary, "2 files the compiler reads are not in the list.");

    // A backup of the list; then one copy changes.
    tree.write("d/save/UNIT1.PAS", "unit Unit1;");
    resultLines.clear();
    seam.open("D:\\SAVE\\UNIT1.PAS");
    noteResults();
    main->mnuVerify->trigger();
    EXPECT_TRUE(resultLines.empty());
    EXPECT_EQ(resultSummary, "The backup D:\\SAVE holds every file of the list as it is now.");
    tree.write("d/save/UNIT1.PAS", "changed");
    seam.open("D:\\SAVE\\UNIT1.PAS");
    noteResults();
    main->mnuVerify->trigger();
    EXPECT_THAT(resultLines, ElementsAre("Different: C:\\PROJ\\UNIT1.PAS"));
    EXPECT_EQ(seam.questions(ui::Asked::Open).back().file.title,
              "Verify Backup: Choose a .ZIP File or a Directory");

    // An archive whose member no longer reads back to its own CRC is damaged, not different.
    const std::string zip = "python3 -c \"import zipfile; z = zipfile.ZipFile('" + tree.host("d/save.zip")
                            + "', 'w'); z.writestr('UNIT1.PAS', 'unit Unit1;')\"";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    std::string bytes = tree.read("d/save.zip");
    bytes[bytes.find("unit Unit1;")] = 'U';   // stored, so the data stands as written
    tree.write("d/save.zip", bytes);
    resultLines.clear();
    seam.open("D:\\SAVE.ZIP");
    noteResults();
    main->mnuVerify->trigger();
    EXPECT_THAT(resultLines, ElementsAre("Damaged:   C:\\PROJ\\UNIT1.PAS"));
}

TEST_F(BackupContents, VerifyTakesTheBackupDirectoryItselfAnEmptyOneToo)
{
    list({"C:\\PROJ\\UNIT1.PAS"});
    tree.mkdir("d/empty");
    seam.open("D:\\EMPTY");
    noteResults();
    main->mnuVerify->trigger();
    EXPECT_TRUE(seam.questions(ui::Asked::Open).back().file.options & ui::ofAllowDirectory);
    EXPECT_THAT(resultLines, ElementsAre("Missing:   C:\\PROJ\\UNIT1.PAS"));
    EXPECT_EQ(resultSummary, "1 file is missing from the backup D:\\EMPTY or different there.");
    EXPECT_EQ(dos::currentDirectory(), "D:\\empty");   // the chosen directory, as after any choice
}

TEST_F(BackupContents, CheckComparesWithEveryFileTheCompilerReadsAndNamesWhatTheMasksLeftOut)
{
    // Forms and options that masks keep out of New Backup's list; an include
    // file that is nowhere.
    tree.write("c/proj/Unit1.dfm", "form");
    tree.write("c/lib/Unit2.DFM", "form");
    tree.write("c/proj/MYAPP.OPT", "[Compiler]");
    tree.write("c/lib/Unit2.pas", "unit Unit2;\r\n{$I settings.inc}\r\n");
    ProgramSettings.Masks = {".dfm", ".opt"};
    main->mnuInclude->setChecked(true);
    seam.open("C:\\PROJ\\MYAPP.DPR");
    main->mnuNewClick();
    ASSERT_EQ(main->lstFiles->model().list().size(), 3u);

    resultLines.clear();
    noteResults();
    main->mnuCheck->trigger();
    EXPECT_THAT(resultLines,
                ElementsAre("left out by the mask .DFM: C:\\LIB\\UNIT2.DFM", "left out by the mask .DFM: C:\\PROJ\\UNIT1.DFM",
                            "left out by the mask .OPT: C:\\PROJ\\MYAPP.OPT",
                            "found nowhere: C:\\LIB\\SETTINGS.INC, named in C:\\LIB\\UNIT2.PAS line 2"));
    EXPECT_EQ(resultSummary,
              "3 files the compiler reads are not in the list (3 left out by the masks); 1 file it reads is found nowhere.");
}
