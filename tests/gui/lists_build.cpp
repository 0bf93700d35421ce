// New Backup, Revert and Include .DPR File in the main window, through the
// scripted modal seam on a fixture project mapped as drive C.
#include "platform/testing/faults.h"
#include "support/list_window.h"

#include "core/helpers/Helpers.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Building = ListWindow;

TEST_F(Building, NewBackupBuildsTheListWithItsTextsInOrder)
{
    writeProject();
    ProgramSettings.DefPath = "C:\\PROJ\\";
    BackupSetName = "Old Set";
    seam.open(kProject).answer(ui::mbOK);
    form->mnuNewClick();

    const auto open = seam.questions(ui::Asked::Open);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].file.title, "Open Project .DPR file");
    EXPECT_EQ(open[0].file.filter,
              "Delphi Project (*.dpr)|*.dpr|Lazarus Project (*.lpr;*.lpi)|*.lpr;*.lpi|All Files (*.*)|*.*");
    EXPECT_EQ(open[0].file.fileName, "*.dpr");
    EXPECT_EQ(open[0].file.initialDir, "C:\\PROJ\\");
    EXPECT_EQ(open[0].file.options, unsigned(ui::ofHideReadOnly | ui::ofPathMustExist | ui::ofFileMustExist));
    EXPECT_THAT(tokens(seam.log()), ElementsAre("open Open Project .DPR file", "beep", missingText() + " [OK]"));
    EXPECT_EQ(seam.log()[2].kind, ui::MsgKind::Warning);

    // The missing unit was reported with the cursor normal and the list hidden.
    ASSERT_EQ(seam.moments.size(), 1u);
    EXPECT_EQ(seam.moments[0].progress, " Getting File Names...");
    EXPECT_EQ(seam.moments[0].cursor, ui::Cursor::Default);
    EXPECT_FALSE(seam.moments[0].listVisible);

    EXPECT_THAT(status->texts, ElementsAre(" Getting File Names...", " Getting project files...",
                                           " Removing excluded files...", " Ready"));
    EXPECT_THAT(entries(), ElementsAreArray(projectEntries()));
    EXPECT_THAT(selectedRows(), ElementsAre(0));
    EXPECT_EQ(form->lstFiles->currentIndex().row(), 0);
    EXPECT_TRUE(form->lstFiles->isVisible());
    EXPECT_EQ(caption(), "Pelbury");
    EXPECT_EQ(BackupSetName.str(), "Pelbury");
    EXPECT_EQ(ProjectFileName.str(), kProject);
    EXPECT_EQ(text(form->labProject), kProject);
    EXPECT_NE(text(form->labModified), "<none>");
    EXPECT_FALSE(text(form->labModified).empty());
    EXPECT_TRUE(ModifiedFlag);
    EXPECT_TRUE(listCommandsEnabled());
    EXPECT_EQ(text(form->labTotFiles), "6 Files in Project");
    EXPECT_EQ(text(form->labTotBytes), FormatNumber(1 + 2 + 10 + 1000 + 2000 + 234567) + " Bytes in Project");
    EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
}

TEST_F(Building, MasksAndTheIncludeMarkApplyAtTheBuild)
{
    writeProject();
    // Blank slots between the masks must exclude nothing. If a blank matched every name, the .PAS
    // and .OPT entries expected below would be gone along with the .dfm and .res ones.
    ProgramSettings.Masks = {".dfm", "", ".res", "", ".dpr"};
    // The mark is set before the build because turning it over later leaves an existing list
    // alone.
    form->mnuInclude->trigger();
    ASSERT_TRUE(form->mnuInclude->isChecked());
    seam.open(kProject).answer(ui::mbOK);
    form->mnuNewClick();
    // ".dpr" does not match the project file's own entry, chosen as "Project1.dpr".
    EXPECT_THAT(entries(), ElementsAre("C:\\PROJ\\Project1.dpr", "C:\\PROJ\\PROJECT1.OPT", "C:\\PROJ\\UNIT1.PAS",
                                       "C:\\PROJ\\UNIT2.PAS"));
}

TEST_F(Building, ALazarusProjectChosenByItsLpiIsBuiltFromItsProgram)
{
    drive.write("laz/demo.lpi", "<CONFIG><ProjectOptions><General><MainUnit Value=\"0\"/></General><Units>"
                                "<Unit><Filename Value=\"Demo.lpr\"/><IsPartOfProject Value=\"True\"/></Unit>"
                                "</Units></ProjectOptions></CONFIG>");
    drive.write("laz/Demo.lpr", "program Demo;\r\nuses\r\n  Main in 'main.pas';\r\n");
    drive.write("laz/main.pas", "unit Main;");
    seam.open("C:\\LAZ\\DEMO.LPI");
    form->mnuNewClick();
    EXPECT_EQ(form->labProject->text().toStdString(), "C:\\LAZ\\DEMO.LPR");
    EXPECT_THAT(entries(), ElementsAre("C:\\LAZ\\MAIN.PAS"));
}

TEST_F(Building, TheCompleteBuildWarnsOfAnIncludeFileFoundNowhereByTheFileAndLineThatNameIt)
{
    drive.write("inc/p.dpr", "program P;\r\nuses\r\n  Main in 'main.pas';\r\nbegin end.\r\n");
    drive.write("inc/main.pas", "unit Main;\r\n\r\n{$I config-linux.inc}\r\ninterface\r\nend.\r\n");
    ProgramSettings.Complete = true;
    seam.open("C:\\INC\\P.DPR").answer(ui::mbOK);
    form->mnuNewClick();
    ProgramSettings.Complete = false;
    EXPECT_THAT(tokens(seam.log()),
                ElementsAre("open Open Project .DPR file", "beep",
                            LoadStr(1092) + "C:\\INC\\CONFIG-LINUX.INC, named in C:\\INC\\MAIN.PAS line 3,"
                                + LoadStr(1093) + " [OK]"));
    EXPECT_THAT(entries(), ElementsAre("C:\\INC\\MAIN.PAS", "C:\\INC\\P.DPR"));
}

TEST_F(Building, AnEmptyResultStillEnablesTheCommandsAndSelectsNothing)
{
    // An empty project yields no entries at all, not even the project file itself, and asks
    // nothing, so no answer is queued.
    drive.write("proj/empty.dpr", "");
    seam.open("C:\\PROJ\\EMPTY.DPR");
    form->mnuNewClick();
    EXPECT_THAT(entries(), IsEmpty());
    EXPECT_TRUE(listCommandsEnabled());
    EXPECT_THAT(selectedRows(), IsEmpty());
    EXPECT_EQ(text(form->labTotFiles), "0 Files in Project");
}

TEST_F(Building, CancellingTheOpenDialogChangesNothing)
{
    fakeList({"C:\\X\\A.PAS"});
    BackupSetName = "Kept";
    ModifiedFlag = false;
    seam.cancelFileDialog();
    form->mnuNewClick();
    EXPECT_THAT(entries(), ElementsAre("C:\\X\\A.PAS"));
    EXPECT_EQ(BackupSetName.str(), "Kept");
    EXPECT_EQ(text(form->labProject), kProject);
    EXPECT_FALSE(ModifiedFlag);
    // No progress text was set, so the command returned before the first build step.
    EXPECT_THAT(status->texts, IsEmpty());
}

TEST_F(Building, RevertWarnsThenRebuildsWithItsOwnTextsAndKeepsTheSetName)
{
    buildProject();
    BackupSetName = "Kept";
    // Takes one entry away so that the rebuild has something to bring back.
    form->lstFiles->removeAt(0);
    drive.mkdir("else");
    ASSERT_EQ(dos::changeDirectory("C:\\ELSE"), dos::Ok);   // another dialog moved the current directory
    // The first OK agrees to the revert, the second closes the missing unit message.
    seam.answer(ui::mbOK).answer(ui::mbOK);
    form->mnuRevert->trigger();

    EXPECT_THAT(tokens(seam.log()), ElementsAre("beep", LoadStr(1024) + " [OK|Cancel]", "beep", missingText() + " [OK]"));
    EXPECT_EQ(seam.log()[1].kind, ui::MsgKind::Warning);
    // Moment 0 is the confirmation, moment 1 the missing unit message. Here the message comes
    // during the second step, whereas New Backup shows it during the first, and the texts are
    // punctuated differently as well.
    EXPECT_EQ(seam.moments[1].progress, " Getting project files.");
    EXPECT_THAT(status->texts,
                ElementsAre(" Getting File Names.", " Getting project files.", " Removing excluded files", " Ready"));
    EXPECT_THAT(entries(), ElementsAreArray(projectEntries()));
    EXPECT_THAT(selectedRows(), ElementsAre(0));
    // Unlike New Backup, Revert leaves the set name as it was.
    EXPECT_EQ(BackupSetName.str(), "Kept");
    EXPECT_EQ(caption(), "Pelbury");
    EXPECT_TRUE(ModifiedFlag);
    EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
}

TEST_F(Building, RevertCancelledOrWithoutItsProjectChangesNothing)
{
    buildProject();
    form->SaveBackupSet("C:\\PROJ\\SET.DBB");   // caption with the set name, flag clear
    // Done after the save and directly on the list, so the list differs from the project while the
    // modified flag stays clear. A rebuild would therefore show in the entries, and the flag
    // checked at the end can only have been set by Revert.
    form->lstFiles->removeAt(0);
    const auto before = entries();

    seam.answer(ui::mbCancel);
    form->mnuRevertClick();
    EXPECT_EQ(entries(), before);

    std::filesystem::remove(drive.host("proj/Project1.dpr"));
    seam.clearLog();
    // The user agrees to the revert and then closes the message about the missing project. The old
    // entries must survive even so, which means the project has to be checked before the list is
    // cleared.
    seam.answer(ui::mbOK).answer(ui::mbOK);
    form->mnuRevertClick();
    EXPECT_THAT(tokens(seam.log()), ElementsAre("beep", LoadStr(1024) + " [OK|Cancel]", "beep", LoadStr(1013) + " [OK]"));
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(caption(), "Pelbury - Pelbury");
    EXPECT_FALSE(ModifiedFlag);
    EXPECT_EQ(text(form->labProject), kProject);
}

TEST_F(Building, AProjectFileThatCannotBeReadLeavesTheWindowUsable)
{
    writeProject();
    // The first unit in the first block read, the rest after a read that fails.
    drive.write("proj/big.dpr", "  Unit1 in 'unit1.pas',\r\n" + std::string(100000, ' ') + "\r\n  Unit2 in 'unit2.pas';\r\n");
    struct Case {
        const char* name;
        const char* project;
        // Which read is to fail, counted from 1; 0 injects no fault.
        int failingRead;
        std::string error;
        std::vector<std::string> kept;
    };
    // In the first case Unit1 arrives with read 1 and keeps its .DFM and .PAS entries, while read
    // 2 fails before Unit2 is reached. In the second the file does not exist, so nothing is
    // gathered.
    const Case cases[] = {
        {"read fails", "C:\\PROJ\\BIG.DPR", 2, "Error reading file C:\\PROJ\\BIG.DPR: Read fault",
         {"C:\\PROJ\\UNIT1.DFM", "C:\\PROJ\\UNIT1.PAS"}},
        {"open fails", "C:\\PROJ\\GONE.DPR", 0, "Cannot open file C:\\PROJ\\GONE.DPR: File not found", {}},
    };
    for (const auto& c : cases) {
        // Both cases share one form, so the records of the first are dropped here. Its two entries
        // remain in the list, and the second case expects none: New Backup clears the old list
        // even when the project cannot be opened.
        seam.clearLog();
        seam.moments.clear();
        seam.open(c.project).answer(ui::mbOK);
        if (c.failingRead) dos::injectReadFault(c.failingRead, dos::ReadFault);
        form->mnuNewClick();
        // Disarmed right after the click, so that no later read meets the fault.
        dos::clearFaults();
        EXPECT_THAT(tokens(seam.log()), ElementsAre("open Open Project .DPR file", c.error + " [OK]")) << c.name;
        EXPECT_EQ(seam.log().back().kind, ui::MsgKind::Error) << c.name;
        // Usable while the error shows, and after.
        ASSERT_EQ(seam.moments.size(), 1u);
        // The window is restored before this error appears, in contrast to the missing unit
        // message, which shows in mid-build with the list hidden.
        EXPECT_EQ(seam.moments[0].progress, " Ready") << c.name;
        EXPECT_EQ(seam.moments[0].cursor, ui::Cursor::Default) << c.name;
        EXPECT_TRUE(seam.moments[0].listVisible) << c.name;
        EXPECT_EQ(entries(), c.kept) << c.name;
        EXPECT_EQ(text(form->labTotFiles), std::to_string(c.kept.size()) + " Files in Project") << c.name;
        EXPECT_EQ(text(form->labProgress), " Ready") << c.name;
        EXPECT_EQ(ui::cursor(), ui::Cursor::Default) << c.name;
    }
}

TEST_F(Building, IncludeTurnsTheMarkOverAndNothingElse)
{
    buildProject();
    const auto before = entries();
    for (bool expected : {true, false, true}) {
        form->mnuInclude->trigger();
        EXPECT_EQ(form->mnuInclude->isChecked(), expected);
    }
    // Calling the handler directly turns the mark over as well, so the handler does the work. If
    // the action also toggled itself, each trigger above would turn the mark twice and leave it
    // unchanged.
    form->mnuIncludeClick();
    EXPECT_FALSE(form->mnuInclude->isChecked());
    EXPECT_EQ(entries(), before);
    // No settings directory appears, so the mark is not written to disk when it changes.
    EXPECT_FALSE(std::filesystem::exists(profile::configDirectory()));
    EXPECT_THAT(seam.log(), IsEmpty());
}

TEST_F(Building, ToolbarAndMenuReachTheSameCommand)
{
    writeProject();
    // One cancel for each route; the log must then hold exactly one file dialog per click.
    seam.cancelFileDialog().cancelFileDialog();
    form->btnNew->click();
    form->mnuNew->trigger();
    EXPECT_THAT(tokens(seam.log()), ElementsAre("open Open Project .DPR file", "open Open Project .DPR file"));
}
