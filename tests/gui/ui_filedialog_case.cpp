// The open and save dialog takes names typed as DOS paths, absolute or
// relative, in any letter case, on any mapped drive; a typed directory or
// pattern moves the lists instead, and a name the dialog cannot take is
// refused with a warning.
#include "platform/dos/dos.h"
#include "platform/widgets/DosFileDialog.h"
#include "platform/testing/ScriptedSeam.h"
#include "platform/widgets/FileCtrl.h"
#include "support/temp_tree.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// C: a project tree, D: a second drive below it, as a stick would be.
class TwoDrives : public TempTree {
public:
    TwoDrives() : TempTree("pelbury-dialog", [](const TempTree& t) { return "C=" + t.root() + ";D=" + t.host("usb"); })
    {
        // The current directory is the root, while the dialogs start in C:\PROJ. A relative name
        // resolved against the wrong one of the two would therefore give a different path.
        dos::changeDirectory("C:\\");
        // The names on disk mix small and capital letters, so the tests can tell the spelling on
        // disk from the one typed.
        write("proj/ledger.dpr", "program Ledger;");
        write("proj/Sub/unit1.pas", "unit Unit1;");
        write("usb/SAVE/old.dbb", "Set");
    }
};

// Settings shared by the tests: the first filter is the pattern a dialog starts with, and only
// Save has a default extension. Open also demands that the file exists.
ui::FileDialogSettings settings(ui::DosFileDialog::Mode mode)
{
    ui::FileDialogSettings s;
    s.filter = mode == ui::DosFileDialog::Open ? "Delphi Project (*.dpr)|*.dpr|All Files (*.*)|*.*"
                                               : "Backup Sets (*.dbb)|*.dbb|All Files (*.*)|*.*";
    s.initialDir = "C:\\PROJ";
    s.defaultExt = mode == ui::DosFileDialog::Save ? "dbb" : "";
    // The cast gives both branches of the conditional the same type, int.
    s.options = ui::ofHideReadOnly | ui::ofPathMustExist | (mode == ui::DosFileDialog::Open ? int(ui::ofFileMustExist) : 0);
    return s;
}

// Types as the user does: into the name field, then Enter.
void type(ui::DosFileDialog& dialog, const char* text)
{
    // The field starts out showing the pattern, and typed text would otherwise be added to it.
    dialog.fileNameEdit->clear();
    QTest::keyClicks(dialog.fileNameEdit, QString::fromLatin1(text));
    QTest::keyClick(dialog.fileNameEdit, Qt::Key_Return);
}

// Returns the rows in the order shown, so comparing with a vector checks the order as well as the
// names.
std::vector<std::string> listed(const TFileListBox* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->fileName(i));
    return out;
}

} // namespace

TEST(DosFileDialogTyping, TypedDosPathsConfirmTheFileTheyName)
{
    TwoDrives drives;
    struct Case {
        ui::DosFileDialog::Mode mode;
        const char* typed;
        const char* chosen;
    };
    const Case cases[] = {
        {ui::DosFileDialog::Open, "LEDGER.DPR", "C:\\proj\\ledger.dpr"},
        {ui::DosFileDialog::Open, "c:\\PROJ\\Ledger.Dpr", "C:\\proj\\ledger.dpr"},
        {ui::DosFileDialog::Open, "\\proj\\LEDGER.DPR", "C:\\proj\\ledger.dpr"},
        {ui::DosFileDialog::Open, "c:ledger.dpr", "C:\\proj\\ledger.dpr"},
        {ui::DosFileDialog::Open, "sub\\..\\ledger.dpr", "C:\\proj\\ledger.dpr"},
        {ui::DosFileDialog::Open, "SUB\\UNIT1.PAS", "C:\\proj\\Sub\\unit1.pas"},
        {ui::DosFileDialog::Open, "d:\\save\\OLD.DBB", "D:\\SAVE\\old.dbb"},
        {ui::DosFileDialog::Save, "NEW", "C:\\proj\\NEW.dbb"},
        {ui::DosFileDialog::Save, "..\\Sets.DBB", "C:\\Sets.DBB"},
        {ui::DosFileDialog::Save, "D:\\SAVE\\my set", "D:\\SAVE\\my set.dbb"},
        {ui::DosFileDialog::Save, "d:\\save\\OLD.DBB", "D:\\SAVE\\old.dbb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Noted for each case, because the dialog may look into other directories and drives but
        // must leave the process where it was.
        const std::string before = dos::currentDirectory();
        ui::DosFileDialog dialog(settings(c.mode), c.mode);
        dialog.show();
        type(dialog, c.typed);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.dosFiles(), std::vector<std::string>{c.chosen});
        // Moving the current directory is the seam's part, on confirmation.
        EXPECT_EQ(dos::currentDirectory(), before);
    }
}

TEST(DosFileDialogTyping, ADirectoryOrAPatternMovesTheLists)
{
    TwoDrives drives;
    ui::DosFileDialog dialog(settings(ui::DosFileDialog::Open), ui::DosFileDialog::Open);
    dialog.show();
    EXPECT_EQ(dialog.fileNameEdit->text(), "*.dpr") << "the pattern shows in the name field";
    EXPECT_EQ(dialog.dirLabel->text(), "C:\\proj");
    EXPECT_EQ(listed(dialog.fileList), std::vector<std::string>{"ledger.dpr"});

    // A directory name does not close the dialog. The lists move there and the field goes back to
    // the pattern, here with an empty list because Sub holds only unit1.pas.
    type(dialog, "SUB");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.directory(), "C:\\proj\\Sub");
    EXPECT_EQ(dialog.fileNameEdit->text(), "*.dpr");
    EXPECT_TRUE(listed(dialog.fileList).empty());

    // Directory and pattern in one entry: the lists and the drive box go to D:\SAVE, and the part
    // after the last backslash becomes the new pattern. It keeps its typed capitals and still
    // matches old.dbb.
    type(dialog, "D:\\SAVE\\*.DBB");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.dirLabel->text(), "D:\\SAVE");
    EXPECT_EQ(dialog.driveCombo->drive(), 'D');
    EXPECT_EQ(dialog.fileNameEdit->text(), "*.DBB");
    EXPECT_EQ(listed(dialog.fileList), std::vector<std::string>{"old.dbb"});

    // Picking from the list puts the name in the field; Enter takes it.
    dialog.fileList->setCurrentRow(0);
    EXPECT_EQ(dialog.fileNameEdit->text(), "old.dbb");
    QTest::keyClick(dialog.fileNameEdit, Qt::Key_Return);
    EXPECT_EQ(dialog.dosFiles(), std::vector<std::string>{"D:\\SAVE\\old.dbb"});
}

TEST(DosFileDialogTyping, NamesTheDialogCannotTakeAreRefused)
{
    TwoDrives drives;
    struct Case {
        ui::DosFileDialog::Mode mode;
        const char* typed;
        const char* warning;
    };
    // Each warning begins with the full path, so "MISSING.DPR" is shown under C:\proj. Save
    // accepts a name that does not exist yet, but not a directory that is missing or a drive that
    // is not mapped, such as Q.
    const Case cases[] = {
        {ui::DosFileDialog::Open, "MISSING.DPR",
         "C:\\proj\\MISSING.DPR\nFile not found.\nPlease verify the correct file name was given."},
        {ui::DosFileDialog::Open, "C:\\NODIR\\*.DPR", "C:\\NODIR\\*.DPR\nPath does not exist.\nPlease verify the correct path was given."},
        {ui::DosFileDialog::Save, "C:\\NODIR\\A.DBB", "C:\\NODIR\\A.DBB\nPath does not exist.\nPlease verify the correct path was given."},
        {ui::DosFileDialog::Save, "Q:\\A.DBB", "Q:\\A.DBB\nPath does not exist.\nPlease verify the correct path was given."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new seam for each case, so that its log holds just the one warning.
        ui::ScriptedSeam seam;
        seam.answer(ui::mbOK);
        ui::DosFileDialog dialog(settings(c.mode), c.mode);
        dialog.show();
        type(dialog, c.typed);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(seam.log().size(), 1u);
        EXPECT_EQ(seam.log()[0].kind, ui::MsgKind::Warning);
        EXPECT_EQ(seam.log()[0].text, c.warning);
        EXPECT_TRUE(dialog.dosFiles().empty());
    }

    // Replacing an existing file is asked about where the settings say so.
    ui::ScriptedSeam seam;
    // No keeps the dialog open for another try; Yes, on the second attempt, accepts the file.
    seam.answer(ui::mbNo).answer(ui::mbYes);
    ui::FileDialogSettings s = settings(ui::DosFileDialog::Save);
    s.options |= ui::ofOverwritePrompt;
    ui::DosFileDialog dialog(s, ui::DosFileDialog::Save);
    dialog.show();
    // The extension is added before the dialog looks for an existing file, so typing OLD finds
    // old.dbb.
    type(dialog, "D:\\SAVE\\OLD");
    EXPECT_TRUE(dialog.isVisible());
    type(dialog, "D:\\SAVE\\OLD");
    EXPECT_EQ(dialog.dosFiles(), std::vector<std::string>{"D:\\SAVE\\old.dbb"});
    ASSERT_EQ(seam.log().size(), 2u);
    // The question shows the name as typed, OLD.dbb, while the accepted result above has the
    // spelling on disk, old.dbb.
    EXPECT_EQ(seam.log()[0].text, "D:\\SAVE\\OLD.dbb already exists.\nDo you want to replace it?");
}
