// Editing the backup list by hand: the append dialog, Delete from List, and
// the exclusion dialog with its masks.
#include "support/list_window.h"
#include "support/settings_files.h"

#include "window/Frmappen.h"
#include "window/Frmexcl.h"
#include "platform/widgets/FileCtrl.h"

#include <QPushButton>
#include <gmock/gmock.h>

#include <fstream>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Names come back in row order, so comparisons with ElementsAre check the sorting of the file box
// as well as its contents.
std::vector<std::string> fileNames(const TFileListBox* list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i) names.push_back(list->fileName(i));
    return names;
}

// The comparison is exact, so a name must be spelt as the box shows it: "a.pas", not "A.PAS".
// Selecting an item adds to the extended selection, which lets a script call this twice to pick
// two files. An unknown name is a non-fatal failure, so the script still runs on and closes its
// dialog.
void select(TFileListBox* list, const std::string& name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->fileName(i) == name) return list->item(i)->setSelected(true);
    ADD_FAILURE() << name << " is not listed";
}

// Fixture with a list and a drive that overlap in one file: add/a.pas on the drive is the listed
// C:\ADD\A.PAS. Appending it must therefore add nothing, while the other visible files are new to
// the list.
class Editing : public ListWindow {
protected:
    Editing()
    {
        // The mixed case is deliberate input for the sorting and filter checks. The dot file and
        // the directory below must not turn up in the file box.
        for (const char* name : {"add/a.pas", "add/B.PAS", "add/c.frm", "add/D.Frm", "add/.hidden.pas"})
            drive.write(name, std::string(100, 'x'));
        drive.mkdir("add/sub");
        fakeList({"C:\\ADD\\A.PAS", "C:\\X\\Z.PAS"});
        // Cleared after the list is filled, so that a true value later can only come from the
        // command under test.
        ModifiedFlag = false;
        // The append dialog opens in the current directory, so this decides what its file box
        // shows.
        EXPECT_EQ(dos::changeDirectory("C:\\ADD"), dos::Ok);
    }

    // Runs Append with `script` operating the shown dialog.
    void append(const std::function<int(TAppendForm&)>& script)
    {
        // The script is queued before the click because the click does not return until the dialog
        // has closed. The lambda holds its own copy of the script. The reference cast throws if a
        // dialog of another type appears.
        seam.form([this, script](QDialog& d) {
            auto& f = dynamic_cast<TAppendForm&>(d);
            EXPECT_EQ(text(form->labProgress), " Append Files to List");
            EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
            return script(f);
        });
        form->btnAppend->click();
    }
};

} // namespace

// ---- Append to List -----------------------------------------------------------------

TEST_F(Editing, TheAppendDialogAsItOpens)
{
    // The checks run inside the script, while the dialog is open. Returning Rejected ends it
    // without appending.
    append([&](TAppendForm& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), "Append Files to List");
        EXPECT_EQ(f.size(), QSize(440, 251));
        EXPECT_TRUE(f.font().bold());
        EXPECT_TRUE(f.cmdOk->font().bold());
        EXPECT_FALSE(f.File1->font().bold());
        EXPECT_FALSE(f.labCurDir->font().bold());
        EXPECT_EQ(f.cmdOk->geometry(), QRect(340, 36, 85, 29));
        EXPECT_EQ(f.cmdHelp->geometry(), QRect(340, 188, 85, 29));
        EXPECT_EQ(f.File1->geometry(), QRect(188, 64, 125, 162));
        EXPECT_EQ(f.cmdCancel->text().toStdString(), "C&ancel");
        EXPECT_EQ(f.Dir1->directory(), "C:\\add");   // spelt as stored
        EXPECT_EQ(text(f.labCurDir), "C:\\add");
        EXPECT_EQ(f.Drive1->drive(), 'C');
        EXPECT_EQ(f.cboFilter->count(), 2);
        EXPECT_EQ(f.cboFilter->itemText(0).toStdString(), "All files (*.*)");
        EXPECT_EQ(f.cboFilter->itemText(1).toStdString(), ".FRM Files");
        // The order ignores case: plain byte order would put "B.PAS" and "D.Frm" ahead of "a.pas".
        EXPECT_THAT(fileNames(f.File1), ElementsAre("a.pas", "B.PAS", "c.frm", "D.Frm"));
        EXPECT_EQ(f.File1->selectionMode(), QAbstractItemView::ExtendedSelection);
        f.cboFilter->setCurrentIndex(1);
        // The filter ignores case too, since "D.Frm" passes the .FRM entry.
        EXPECT_THAT(fileNames(f.File1), ElementsAre("c.frm", "D.Frm"));
        f.cmdHelp->click();
        return QDialog::Rejected;
    });
    // An ASSERT, because the next check indexes the first request and must not run on an empty
    // vector.
    ASSERT_EQ(helpRequests.requests().size(), 1u);
    EXPECT_EQ(helpRequests.requests()[0], (HelpRequestRecorder::Request{1, 1, "PELBURY.HLP"}));
}

// The flag and the additions are separate results. Selecting only a file that is already listed
// adds nothing, yet still sets ModifiedFlag; OK with no selection, or Cancel, leaves it false.
TEST_F(Editing, AppendAddsNewFilesAndSetsTheFlagForAnySelection)
{
    // `added` names just the entries expected beyond the two that each run starts with.
    struct Case {
        const char* name;
        std::function<int(TAppendForm&)> script;
        std::vector<std::string> added;
        bool modified;
    };
    // Shared ending for the scripts that confirm. They capture it by reference, which holds
    // because they run before this function returns.
    const auto ok = [](TAppendForm& f) {
        f.cmdOk->click();
        return QDialog::Accepted;
    };
    const Case cases[] = {
        {"a new file and a listed one in another case",
         [&](TAppendForm& f) {
             // The box shows "a.pas" and the list holds "A.PAS". The two count as the same file,
             // so B.PAS is the one entry added, in upper case.
             select(f.File1, "a.pas");
             select(f.File1, "B.PAS");
             return ok(f);
         },
         {"C:\\ADD\\B.PAS"}, true},
        {"only a listed file",
         [&](TAppendForm& f) {
             select(f.File1, "a.pas");
             return ok(f);
         },
         {}, true},
        {"nothing selected", ok, {}, false},
        {"Cancel",
         [](TAppendForm& f) {
             select(f.File1, "B.PAS");
             f.cmdCancel->click();
             return QDialog::Rejected;
         },
         {}, false},
        {"Select All",
         [&](TAppendForm& f) {
             // Four files are visible and one of them is listed already, so three are added and
             // the total becomes 5.
             f.cmdSelectAll->click();
             return ok(f);
         },
         {"C:\\ADD\\B.PAS", "C:\\ADD\\C.FRM", "C:\\ADD\\D.FRM"}, true},
        {"Select All then Clear All",
         [&](TAppendForm& f) {
             f.cmdSelectAll->click();
             // With the selection emptied again, OK acts as in the "nothing selected" case and the
             // flag stays false.
             f.cmdClearAll->click();
             return ok(f);
         },
         {}, false},
        {".FRM Files, Select All",
         [&](TAppendForm& f) {
             // The filter is set first, so Select All reaches the two .FRM files and no others.
             f.cboFilter->setCurrentIndex(1);
             f.cmdSelectAll->click();
             return ok(f);
         },
         {"C:\\ADD\\C.FRM", "C:\\ADD\\D.FRM"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // List, totals, flag and log are put back for each case; otherwise files added by one case
        // would count as already listed in the next.
        form->lstFiles->clear();
        for (const char* e : {"C:\\ADD\\A.PAS", "C:\\X\\Z.PAS"}) form->lstFiles->add(e);
        form->ShowTotals(false);
        ModifiedFlag = false;
        seam.clearLog();
        append(c.script);

        // The expected entries go through a SortedStringList so that additions land in sorted
        // place: B.PAS falls between A.PAS and C:\X\Z.PAS.
        SortedStringList expected;
        for (const char* e : {"C:\\ADD\\A.PAS", "C:\\X\\Z.PAS"}) expected.add(e);
        for (const auto& e : c.added) expected.add(e);
        EXPECT_EQ(entries(), expected.items());
        EXPECT_EQ(ModifiedFlag, c.modified);
        EXPECT_EQ(text(form->labTotFiles), std::to_string(expected.size()) + " Files in Project");
        EXPECT_EQ(text(form->labProgress), " Ready");
        EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
        // A single entry in the log also shows that no message box followed the dialog.
        EXPECT_THAT(tokens(seam.log()), ElementsAre("form TAppendForm"));
    }
}

// The directory chosen in the dialog becomes the program's current directory, even when the dialog
// is cancelled, and the next dialog starts from there.
TEST_F(Editing, TheNextAppendStartsWhereTheLastOneWasLeft)
{
    append([](TAppendForm& f) {
        // The row is found by its path, so the test does not depend on where the directory box
        // places it.
        for (int row = 0; row < f.Dir1->count(); ++row)
            if (f.Dir1->itemPath(row) == "C:\\add\\sub") f.Dir1->openItem(row);
        EXPECT_EQ(f.Dir1->directory(), "C:\\add\\sub");
        EXPECT_THAT(fileNames(f.File1), IsEmpty());
        return QDialog::Rejected;
    });
    EXPECT_EQ(dos::currentDirectory(), "C:\\add\\sub");
    append([](TAppendForm& f) {
        EXPECT_EQ(f.Dir1->directory(), "C:\\add\\sub");
        return QDialog::Rejected;
    });
}

// The comparison folds both sides: the argument may be in lower case, and the stored entry may be
// in mixed case.
TEST_F(Editing, IsInListIgnoresTheCaseOfLettersOnly)
{
    // The bytes C4 and E4 differ by 20 hex, just as "A" and "a" do. A fold that reached beyond a
    // to z would wrongly match the two names.
    form->lstFiles->add("C:\\ADD\\\xc4.PAS");
    form->lstFiles->add("C:\\ADD\\Mixed_Name.Pas");
    // The dialog is never shown; IsInList reads the main window's list directly, so clearing that
    // list below takes effect at once.
    TAppendForm f(*form);
    EXPECT_TRUE(f.IsInList("c:\\add\\a.pas"));
    EXPECT_TRUE(f.IsInList("C:\\X\\Z.PAS"));
    EXPECT_TRUE(f.IsInList("C:\\ADD\\MIXED_NAME.PAS"));
    EXPECT_TRUE(f.IsInList("C:\\ADD\\\xc4.PAS"));
    EXPECT_FALSE(f.IsInList("C:\\ADD\\\xe4.PAS"));   // only a to z fold
    // One name a character shorter and one a character longer than a listed entry: a match on a
    // common prefix is not enough.
    EXPECT_FALSE(f.IsInList("C:\\ADD\\A.PA"));
    EXPECT_FALSE(f.IsInList("C:\\ADD\\A.PASX"));
    form->lstFiles->clear();
    EXPECT_FALSE(f.IsInList("C:\\ADD\\A.PAS"));
}

// ---- Delete from List ---------------------------------------------------------------

TEST_F(Editing, DeleteAsksOnceAndRemovesTheSelectedEntries)
{
    // The names are already in sorted order, so row numbers in the cases follow the letters: row 0
    // is A.PAS and row 4 is E.PAS.
    const std::vector<std::string> five = {"C:\\P\\A.PAS", "C:\\P\\B.PAS", "C:\\P\\C.PAS", "C:\\P\\D.PAS",
                                           "C:\\P\\E.PAS"};
    struct Case {
        const char* name;
        std::vector<int> selected;
        ui::Button answer;   // mbOK: no question expected
        std::vector<std::string> kept;
    };
    // Rows 0, 2 and 4 are not adjacent, so the case fails if removing one entry shifts the rows
    // still to be removed: A, C and E go, B and D stay. Closing the box counts as No.
    const Case cases[] = {
        {"nothing selected", {}, ui::mbOK, five},
        {"three selected, Yes", {0, 2, 4}, ui::mbYes, {"C:\\P\\B.PAS", "C:\\P\\D.PAS"}},
        {"three selected, No", {0, 2, 4}, ui::mbNo, five},
        {"three selected, box closed", {1, 2, 3}, ui::mbCancel, five},
        {"all selected, Yes", {0, 1, 2, 3, 4}, ui::mbYes, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->lstFiles->clear();
        for (const auto& e : five) form->lstFiles->add(e);
        for (int row : c.selected) form->lstFiles->setSelected(std::size_t(row), true);
        form->ShowTotals(true);
        ModifiedFlag = false;
        seam.clearLog();
        // An answer is queued only where a question is expected; the log check below then proves
        // that none was asked for an empty selection.
        if (c.answer != ui::mbOK) seam.answer(c.answer);
        form->mnuPopupDelete->trigger();

        if (c.answer == ui::mbOK) {
            EXPECT_THAT(seam.log(), IsEmpty());
        } else {
            // One question covers the whole selection, however many entries it holds.
            EXPECT_THAT(tokens(seam.log()), ElementsAre(LoadStr(1018) + " [Yes|No]"));
            EXPECT_EQ(seam.log()[0].kind, ui::MsgKind::Confirmation);
        }
        EXPECT_EQ(entries(), c.kept);
        const bool deleted = c.kept.size() != five.size();
        EXPECT_EQ(ModifiedFlag, deleted);
        if (deleted) {
            EXPECT_EQ(text(form->labTotFiles), std::to_string(c.kept.size()) + " Files in Project");
            // After a deletion the first remaining row is selected, or none if the list is now
            // empty.
            EXPECT_EQ(selectedRows(), c.kept.empty() ? std::vector<int>{} : std::vector<int>{0});
        }
        EXPECT_TRUE(listCommandsEnabled());
        EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
    }
}

TEST_F(Editing, ARightClickKeepsTheSelectionTheContextMenuDeletes)
{
    form->lstFiles->clear();
    for (const char* e : {"C:\\P\\A.PAS", "C:\\P\\B.PAS", "C:\\P\\C.PAS", "C:\\P\\D.PAS"}) form->lstFiles->add(e);
    form->EnableListCommands(true);
    for (int row : {0, 2, 3}) form->lstFiles->setSelected(std::size_t(row), true);
    // Qt item views take mouse input on their viewport, and visualRect gives viewport coordinates,
    // so the clicks are sent there.
    QWidget* viewport = form->lstFiles->viewport();
    // On an unselected entry, on a selected one, with Ctrl held: nothing changes.
    for (const auto& [row, modifiers] : {std::pair{1, Qt::KeyboardModifiers()}, std::pair{2, Qt::KeyboardModifiers()},
                                        std::pair{1, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        const QPoint at = form->lstFiles->visualRect(form->lstFiles->model().index(row)).center();
        QTest::mouseClick(viewport, Qt::RightButton, modifiers, at);
        EXPECT_EQ(selectedRows(), (std::vector<int>{0, 2, 3})) << "row " << row;
    }
    seam.answer(ui::mbYes);
    form->mnuPopupDelete->trigger();
    // B.PAS was right-clicked twice but never selected, so it is the one entry that stays.
    EXPECT_EQ(entries(), std::vector<std::string>{"C:\\P\\B.PAS"});
}

// ---- Exclude List -------------------------------------------------------------------

namespace {

// Counterpart of the fixture's append: the script is queued first, then the menu action opens the
// dialog that runs it.
void exclude(ui::ScriptedSeam& seam, TMainForm& form, const std::function<int(TFormExclude&)>& script)
{
    seam.form([&form, script](QDialog& d) {
        auto& f = dynamic_cast<TFormExclude&>(d);
        EXPECT_EQ(text(form.labProgress), " Exclude files from List");
        EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
        return script(f);
    });
    form.mnuExclude->trigger();
}

} // namespace

TEST_F(Editing, TheExclusionDialogStoresFiveMasksOfFourCharacters)
{
    ProgramSettings.Masks = {".pas", "", ".res", "", ""};
    // A snapshot of the list, compared after OK to show that storing masks removes nothing from
    // it.
    const auto before = entries();
    exclude(seam, *form, [&](TFormExclude& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), "Exclude Files from Backup");
        EXPECT_EQ(f.size(), QSize(305, 191));
        EXPECT_EQ(f.focusWidget(), f.txtMask1);
        EXPECT_EQ(text(f.Label1), "&Exclude Mask: (Example: .pas)");
        EXPECT_TRUE(f.Label1->font().bold());
        EXPECT_FALSE(f.txtMask1->font().bold());
        EXPECT_EQ(f.txtMask5->geometry(), QRect(16, 148, 181, 20));
        EXPECT_EQ(text(f.txtMask1), ".pas");
        EXPECT_EQ(text(f.txtMask3), ".res");
        // The field is emptied before typing, as key clicks would otherwise add to the ".pas"
        // already there.
        f.txtMask1->clear();
        // Five characters are typed and four are kept, giving ".DFM". The leading space typed into
        // the second field is kept as well.
        QTest::keyClicks(f.txtMask1, ".DFMX");
        QTest::keyClicks(f.txtMask2, " pa");
        f.txtMask3->clear();
        QTest::keyClicks(f.txtMask5, ".opt");
        f.cmdOk->click();
        return QDialog::Accepted;
    });
    EXPECT_EQ(ProgramSettings.Masks[0].str(), ".DFM");
    EXPECT_EQ(ProgramSettings.Masks[1].str(), " pa");
    EXPECT_EQ(ProgramSettings.Masks[2].str(), "");
    EXPECT_EQ(ProgramSettings.Masks[4].str(), ".opt");
    // The whole file is compared: empty masks are written too, and Mask1 in the file is Masks[0]
    // in memory.
    EXPECT_EQ(testsupport::SettingsFile().stored(), "[Masks]\nMask1=.DFM\nMask2= pa\nMask3=\nMask4=\nMask5=.opt\n");
    EXPECT_EQ(text(form->labProgress), " Ready");
    EXPECT_EQ(entries(), before);   // the masks act at the next build
    EXPECT_FALSE(ModifiedFlag);
}

TEST_F(Editing, CancellingTheExclusionDialogChangesNothing)
{
    ProgramSettings.Masks = {".pas", "", "", "", ""};
    exclude(seam, *form, [](TFormExclude& f) {
        f.txtMask1->setText(".dfm");
        f.HelpBtn->click();
        f.CancelBtn->click();
        return QDialog::Rejected;
    });
    EXPECT_EQ(ProgramSettings.Masks[0].str(), ".pas");
    // Cancel must not even create the settings file, so its existence is checked and not just its
    // contents.
    EXPECT_FALSE(std::filesystem::exists(profile::configDirectory() + "/PELBURY.INI"));
    EXPECT_EQ(text(form->labProgress), " Ready");
    ASSERT_EQ(helpRequests.requests().size(), 1u);
    EXPECT_EQ(helpRequests.requests()[0], (HelpRequestRecorder::Request{1, 19, "PELBURY.HLP"}));
}

TEST_F(Editing, ARefusedWriteIsReportedTheDialogClosesAndTheMasksKeepTheirNewValues)
{
    // A file where the settings directory should be: nothing can be written.
    std::filesystem::create_directories(std::filesystem::path(profile::configDirectory()).parent_path());
    // The temporary stream closes at the end of the statement, so the blocking file exists before
    // the dialog runs.
    std::ofstream(profile::configDirectory()) << "in the way";
    seam.form([](QDialog& d) {
            auto& f = dynamic_cast<TFormExclude&>(d);
            f.txtMask1->setText(".bak");
            f.cmdOk->click();
            // Checked straight after the click: the dialog is already hidden although the settings
            // have not been stored.
            EXPECT_FALSE(f.isVisible());
            return QDialog::Accepted;
        })
        .answer(ui::mbOK);
    form->mnuExcludeClick();
    // The order matters: the error is reported after the dialog, in a box of its own.
    EXPECT_THAT(tokens(seam.log()), ElementsAre("form TFormExclude", "Unable to write to PELBURY.INI [OK]"));
    EXPECT_EQ(ProgramSettings.Masks[0].str(), ".bak");
    // Removed again so that the path is free to become a directory.
    std::filesystem::remove(profile::configDirectory());
}

TEST_F(Editing, NewMasksApplyAtTheNextBuild)
{
    writeProject();
    exclude(seam, *form, [](TFormExclude& f) {
        // An upper-case mask with its dot removes the .PAS files. The .RES files stay in the
        // result because "res" lacks the dot.
        f.txtMask1->setText(".PAS");
        f.txtMask2->setText("res");   // no dot: matches nothing
        f.cmdOk->click();
        return QDialog::Accepted;
    });
    seam.open(kProject).answer(ui::mbOK);
    form->mnuNewClick();
    EXPECT_THAT(entries(), ElementsAre("C:\\PROJ\\ICONS.RES", "C:\\PROJ\\PROJECT1.OPT", "C:\\PROJ\\PROJECT1.RES",
                                       "C:\\PROJ\\UNIT1.DFM"));
}
