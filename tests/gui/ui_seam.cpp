// The modal seam: the scripted seam tests answer with, and how the Qt seam
// sets up its message boxes and file dialogs.
#include "platform/dos/dos.h"
#include "platform/widgets/DosFileDialog.h"
#include "platform/widgets/QtSeam.h"
#include "platform/testing/ScriptedSeam.h"
#include "platform/ui/application.h"
#include "platform/widgets/FileCtrl.h"
#include "support/temp_tree.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace ui;

namespace {

// A temp tree mapped as drive C.
class TempDrive : public ::testing::Test, protected TempTree {
protected:
    // Only the drive C mapping is set up here, so the paths given to file() are relative to C:\:
    // "Proj/P.DPR" is C:\Proj\P.DPR.
    TempDrive() : TempTree("pelbury-seam", driveC) {}
    void file(const std::string& rel) const { write(rel, "x"); }
};

// Counts how often the dialog is really shown, so a test can tell one showModal() from a form
// shown twice or not at all.
class ShownCounter : public QDialog {
public:
    int shown = 0;

protected:
    void showEvent(QShowEvent* e) override
    {
        ++shown;
        QDialog::showEvent(e);
    }
};

} // namespace

// ---- scripted seam ------------------------------------------------------------------

TEST(ScriptedSeam, AnswersInOrderAndLogsEveryQuestion)
{
    // Constructing the object is enough to put it in force: from here on messageBox() and seam()
    // reach it until it goes out of scope.
    ScriptedSeam s;
    // The answers form one queue across all kinds of question, so they must be queued in the order
    // the code will ask.
    s.answer(mbNo).input("Weekly").cancelInput().print().cancelPrint();

    EXPECT_EQ(messageBox(MsgKind::Warning, "The file X already exists", mbYes | mbNo | mbCancel, true), mbNo);
    std::string name = "Pelbury";
    // The string is both proposal and result: "Pelbury" goes in and is logged, "Weekly" comes out.
    EXPECT_TRUE(seam().inputBox("Enter Backup Set Name", "Please enter the backup set name.", name));
    EXPECT_EQ(name, "Weekly");
    std::string kept = "C:\\PROJ";
    EXPECT_FALSE(seam().inputBox("Create Directory", "Please enter new directory name", kept));
    EXPECT_EQ(kept, "C:\\PROJ");   // a cancelled box leaves the proposal
    QPrinter printer;
    PrintDialogSettings ps;
    ps.maxPage = 3;
    EXPECT_TRUE(seam().printDialog(ps, printer));
    EXPECT_FALSE(seam().printDialog(ps, printer));
    // Nothing left over shows that each of the five queued answers was used.
    EXPECT_EQ(s.pending(), 0u);

    const auto& log = s.log();
    // Five answers give six entries because the beep is logged as well but takes no answer: beep,
    // message, two inputs, two prints.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].what, Asked::Beep);   // the beep comes before its box
    EXPECT_EQ(log[1].what, Asked::Message);
    EXPECT_EQ(log[1].kind, MsgKind::Warning);
    EXPECT_EQ(log[1].text, "The file X already exists");
    EXPECT_EQ(log[1].buttons, Buttons(mbYes | mbNo | mbCancel));
    EXPECT_EQ(log[2].caption, "Enter Backup Set Name");
    EXPECT_EQ(log[2].prompt, "Please enter the backup set name.");
    EXPECT_EQ(log[2].value, "Pelbury");
    EXPECT_EQ(log[4].what, Asked::Print);
    EXPECT_EQ(log[4].print.maxPage, 3);
    EXPECT_EQ(s.beeps(), 1);
    EXPECT_EQ(s.questions(Asked::Input).size(), 2u);
}

TEST(ScriptedSeam, InputAnswerIsCutToWhatTheFieldHolds)
{
    ScriptedSeam s;
    // 300 characters are queued and 255 must come back, so a test can't feed in a name longer than
    // a user could type.
    s.input(std::string(300, 'a'));
    std::string v;
    ASSERT_TRUE(seam().inputBox("c", "p", v));
    EXPECT_EQ(v.size(), 255u);
}

TEST(ScriptedSeam, AScriptThatDoesNotFitFailsLoudly)
{
    {
        ScriptedSeam s;   // nothing queued
        // An unanswered question throws at once; a real box would wait for a user and hang the
        // test run.
        EXPECT_THROW(messageBox(MsgKind::Error, "x", mbOK), ScriptError);
        EXPECT_EQ(s.log().size(), 1u);   // the question is still logged
    }
    {
        ScriptedSeam s;
        // An answer of the wrong kind is queued: text for an input box, while a message box asks.
        s.input("text");
        EXPECT_THROW(messageBox(MsgKind::Error, "x", mbOK), ScriptError);
    }
    {
        ScriptedSeam s;
        s.answer(mbYes);   // not a button of the box
        EXPECT_THROW(messageBox(MsgKind::Error, "x", mbOK), ScriptError);
    }
    {
        ScriptedSeam s;
        s.answer(mbCancel);   // closing the box is always possible
        EXPECT_EQ(messageBox(MsgKind::Confirmation, "x", mbYes | mbNo), mbCancel);
    }
    {
        ScriptedSeam s;
        // Two files answer a dialog whose settings are left at their defaults and don't ask for
        // multiple selection.
        s.open(std::vector<std::string>{"C:\\A", "C:\\B"});
        std::vector<std::string> files;
        EXPECT_THROW(seam().openDialog(FileDialogSettings{}, files), ScriptError);
    }
    {
        // The standard error box lets a script failure through.
        ScriptedSeam s;
        // The unanswered box throws inside the guarded call. If guarded() turned that into another
        // error box, a test with a wrong script could pass unnoticed.
        EXPECT_THROW(guarded([] { messageBox(MsgKind::Warning, "unanswered", mbOK); }), ScriptError);
    }
}

TEST(ScriptedSeam, RestoresTheSeamInForce)
{
    // Seams are compared by address, since the point is which object is in force and not how it
    // behaves.
    ModalSeam* before = &seam();
    {
        // Scripts nest like scopes: each restores the one it found, so they must be destroyed in
        // the reverse order of their creation, as local variables are.
        ScriptedSeam outer;
        {
            ScriptedSeam inner;
            EXPECT_EQ(&seam(), &inner);
        }
        EXPECT_EQ(&seam(), &outer);
    }
    EXPECT_EQ(&seam(), before);
}

TEST(ScriptedSeam, FormScriptGetsTheShownFormAndItsResultComesBack)
{
    ScriptedSeam s;
    ShownCounter dlg;
    dlg.setWindowTitle("Pelbury Settings");
    auto* ok = new QPushButton("OK", &dlg);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);

    // The script runs while showModal() is in progress, with the form already visible and modal,
    // and plays the user's part. It captures locals by reference, so they must outlive the
    // showModal() call.
    s.form([&](QDialog& form) {
        EXPECT_EQ(&form, &dlg);
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.isModal());
        EXPECT_EQ(dlg.shown, 1);
        // The click reaches accept() through the connection above, so the form has its result
        // before the script returns.
        QTest::mouseClick(ok, Qt::LeftButton);   // the form closes itself
        // For a form that has closed itself this value is a cross-check and must equal the form's
        // own result.
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(seam().showModal(dlg), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    // The modality was set for the call only; the dialog comes back as it was and can be shown
    // again.
    EXPECT_FALSE(dlg.isModal());

    // A form left open is closed with the script's result.
    s.form([](QDialog&) { return int(QDialog::Rejected); });
    // The same dialog object is reused, and the count of 2 below shows that it was shown afresh.
    EXPECT_EQ(seam().showModal(dlg), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.shown, 2);

    // A script that claims another result than the form closed with is wrong.
    s.form([&](QDialog&) {
        // The click closes the form as Accepted while the script returns Rejected. The mismatch
        // must throw, or a test could go on with a result the form never gave.
        QTest::mouseClick(ok, Qt::LeftButton);
        return int(QDialog::Rejected);
    });
    EXPECT_THROW(seam().showModal(dlg), ScriptError);

    const auto forms = s.questions(Asked::Form);
    // The run that threw is logged too, because a question is recorded before its answer is
    // checked.
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[0].formTitle, "Pelbury Settings");
    EXPECT_EQ(forms[0].formClass, "QDialog");   // ShownCounter has no Q_OBJECT of its own
}

TEST(ScriptedSeam, NestedQuestionsTakeTheNextAnswers)
{
    ScriptedSeam s;
    QDialog outer;
    // The message box is asked while the form's script is still running. The form's answer has
    // already left the queue by then, so the box gets the mbOK queued behind it.
    s.form([](QDialog& form) {
        EXPECT_EQ(messageBox(MsgKind::Error, "inner", mbOK), mbOK);
        form.accept();
        return int(QDialog::Accepted);
    }).answer(mbOK);
    EXPECT_EQ(seam().showModal(outer), QDialog::Accepted);
    // The outer question is logged before its script runs, so the form is entry 0 and the inner
    // box entry 1.
    ASSERT_EQ(s.log().size(), 2u);
    EXPECT_EQ(s.log()[1].text, "inner");
}

TEST_F(TempDrive, ConfirmedFileDialogsMoveTheCurrentDirectoryUnlessTold)
{
    file("Proj/P.DPR");
    file("Sets/A.DBB");
    ScriptedSeam s;
    FileDialogSettings open;
    open.title = "Open Project .DPR file";
    open.filter = "Delphi Project (*.dpr)|*.dpr|All Files (*.*)|*.*";
    open.fileName = "*.dpr";
    open.initialDir = "C:\\";
    s.open("C:\\Proj\\P.DPR").save("C:\\Sets\\A.DBB").open("C:\\P.DPR").cancelFileDialog();

    std::vector<std::string> files;
    ASSERT_TRUE(seam().openDialog(open, files));
    EXPECT_EQ(files, std::vector<std::string>{"C:\\Proj\\P.DPR"});
    EXPECT_TRUE(dos::equalsNoCase(dos::currentDirectory(), "C:\\Proj"));

    std::string saved;
    ASSERT_TRUE(seam().saveDialog(FileDialogSettings{}, saved));
    EXPECT_EQ(saved, "C:\\Sets\\A.DBB");
    EXPECT_TRUE(dos::equalsNoCase(dos::currentDirectory(), "C:\\Sets"));

    FileDialogSettings stay = open;
    stay.options = ofNoChangeDir;
    ASSERT_TRUE(seam().openDialog(stay, files));
    EXPECT_TRUE(dos::equalsNoCase(dos::currentDirectory(), "C:\\Sets"));

    EXPECT_FALSE(seam().saveDialog(open, saved));
    EXPECT_EQ(saved, "C:\\Sets\\A.DBB");

    // A directory chosen is itself the current one.
    FileDialogSettings directory = open;
    directory.options = ofAllowDirectory;
    s.open("C:\\Proj");
    ASSERT_TRUE(seam().openDialog(directory, files));
    EXPECT_TRUE(dos::equalsNoCase(dos::currentDirectory(), "C:\\Proj"));

    const auto opens = s.questions(Asked::Open);
    ASSERT_EQ(opens.size(), 3u);
    EXPECT_EQ(opens[0].file.title, "Open Project .DPR file");
    EXPECT_EQ(opens[0].file.fileName, "*.dpr");
    EXPECT_EQ(opens[0].file.initialDir, "C:\\");
}

// ---- the Qt seam's pieces -----------------------------------------------------------

TEST(FileFilter, ChoicesAndMasks)
{
    // Fields pair up as text and masks, so five fields give two full choices and "Lonely", which
    // has no masks. The blank after the semicolon must not become part of the pattern.
    const auto e = parseFilter("Backup Sets (*.dbb)|*.dbb|Sources|*.pas; *.dfm|Lonely");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].text, "Backup Sets (*.dbb)");
    EXPECT_EQ(e[0].patterns, std::vector<std::string>{"*.dbb"});
    EXPECT_EQ(e[1].patterns, (std::vector<std::string>{"*.pas", "*.dfm"}));
    EXPECT_EQ(e[2].text, "Lonely");
    EXPECT_TRUE(e[2].patterns.empty());
    EXPECT_TRUE(parseFilter("").empty());
}

TEST_F(TempDrive, FileDialogTakesItsSettings)
{
    for (const char* name : {"Proj/PROJECT1.DPR", "Proj/project2.dpr", "Proj/Unit1.pas", "Proj/Makefile", "Proj/A.DBB.BAK",
                             "Proj/Sources/x.pas", "Proj/delphi"})
        file(name);
    // The execute permission is what lets "delphi" count as a program further down, as it has no
    // extension to show it.
    fs::permissions(host("Proj/delphi"), fs::perms::owner_all);
    FileDialogSettings s;
    s.title = "Open Project .DPR file";
    s.filter = "Delphi Project (*.dpr)|*.dpr|All Files (*.*)|*.*";
    // The index counts from 1 as the settings give it, while the combo box counts from 0: 2
    // selects "All Files" at position 1.
    s.filterIndex = 2;
    // Written in lower case on purpose: the dialog must find the directory anyway and show it as
    // stored, C:\Proj.
    s.initialDir = "c:\\proj";
    s.options = ofHideReadOnly | ofPathMustExist | ofFileMustExist;
    // Kept to show that opening, browsing and rejecting the dialog has no effect on the program's
    // current directory.
    const std::string before = dos::currentDirectory();

    auto listed = [](const DosFileDialog& d) {
        std::vector<std::string> out;
        for (int i = 0; i < d.fileList->count(); ++i) out.push_back(d.fileList->fileName(i));
        return out;
    };
    using Names = std::vector<std::string>;
    {
        DosFileDialog open(s, DosFileDialog::Open);
        EXPECT_EQ(open.windowTitle(), "Open Project .DPR file");
        EXPECT_EQ(open.directory(), "C:\\Proj");
        EXPECT_EQ(open.dirLabel->text(), "C:\\Proj");
        EXPECT_EQ(open.driveCombo->drive(), 'C');
        ASSERT_EQ(open.filterCombo->count(), 2);
        EXPECT_EQ(open.filterCombo->itemText(0), "Delphi Project (*.dpr)");
        EXPECT_EQ(open.filterCombo->itemText(1), "All Files (*.*)");
        EXPECT_EQ(open.filterCombo->currentIndex(), 1);
        EXPECT_EQ(open.fileNameEdit->text(), "*.*");
        // DOS masks without regard to case; "*.*" also takes names without a dot.
        EXPECT_EQ(listed(open), (Names{"A.DBB.BAK", "delphi", "Makefile", "PROJECT1.DPR", "project2.dpr", "Unit1.pas"}));
        // A key press goes the way of a real user's choice, from position 1 up to 0, and must
        // renew both the list and the mask in the name field.
        QTest::keyClick(open.filterCombo, Qt::Key_Up);   // as the user picks the first choice
        EXPECT_EQ(listed(open), (Names{"PROJECT1.DPR", "project2.dpr"}));
        EXPECT_EQ(open.fileNameEdit->text(), "*.dpr");
        EXPECT_EQ(open.fileList->selectionMode(), QAbstractItemView::SingleSelection);

        // Browsing leaves the current directory alone, confirmed or not.
        open.dirList->setDirectory("C:\\PROJ\\SOURCES");
        open.reject();
        EXPECT_EQ(dos::currentDirectory(), before);
    }

    // Host programs without .exe are listed where the settings ask for it.
    FileDialogSettings ide = s;
    ide.filter = "Program Files (*.exe)|*.exe";
    ide.filterIndex = 1;
    ide.options |= ofShowExecutables;
    // No file here ends in .exe, so "delphi" can be listed only for its execute permission.
    // Makefile has no extension either, but stays out.
    EXPECT_EQ(listed(DosFileDialog(ide, DosFileDialog::Open)), Names{"delphi"});

    // A proposed name with a directory starts there; several files can be chosen.
    FileDialogSettings several;
    // The proposal is split at its last backslash: the directory decides where the dialog starts,
    // and the mask goes into the name field.
    several.fileName = "C:\\Proj\\Sources\\*.pas";
    several.options = ofAllowMultiSelect | ofFileMustExist;
    DosFileDialog append(several, DosFileDialog::Open);
    EXPECT_EQ(append.directory(), "C:\\Proj\\Sources");
    EXPECT_EQ(append.fileNameEdit->text(), "*.pas");
    EXPECT_EQ(append.fileList->selectionMode(), QAbstractItemView::ExtendedSelection);
    // With multiple selection a blank separates names, and each is resolved against the dialog's
    // directory: "..\Unit1.pas" in C:\Proj\Sources becomes C:\Proj\Unit1.pas. Both files exist, as
    // ofFileMustExist asks.
    append.fileNameEdit->setText("x.pas ..\\Unit1.pas");
    append.accept();
    EXPECT_EQ(append.dosFiles(), (Names{"C:\\Proj\\Sources\\x.pas", "C:\\Proj\\Unit1.pas"}));
    // Names with blanks, chosen in the list, come back whole.
    file("Proj/Sources/my unit.pas");
    // A new dialog is needed, as the one above has already been accepted, and it is made after the
    // file is written so that its list has it.
    DosFileDialog blanks(several, DosFileDialog::Open);
    blanks.fileList->selectAll();
    // Without the quotes the blank in "my unit.pas" would split it into two names when the field
    // is read back.
    EXPECT_EQ(blanks.fileNameEdit->text(), "\"my unit.pas\" x.pas");
    blanks.accept();
    EXPECT_EQ(blanks.dosFiles(), (Names{"C:\\Proj\\Sources\\my unit.pas", "C:\\Proj\\Sources\\x.pas"}));
}

TEST_F(TempDrive, AFileDialogThatTakesADirectoryConfirmsTheOneShownOrNamed)
{
    file("Led/LEDGER.ZIP");
    mkdir("Empty");
    ASSERT_EQ(dos::changeDirectory("C:\\"), dos::Ok);
    ScriptedSeam seam;   // a question unasked for fails the test
    FileDialogSettings s;
    s.filter = "ZIP Archives (*.zip)|*.zip|Files in a Backup Directory (*.*)|*.*";
    s.fileName = "*.zip";
    s.options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofAllowDirectory;
    using Names = std::vector<std::string>;
    EXPECT_EQ(DosFileDialog(FileDialogSettings{}, DosFileDialog::Open).directoryButton, nullptr);
    EXPECT_EQ(DosFileDialog(s, DosFileDialog::Save).directoryButton, nullptr);

    struct Case {
        const char* typed;
        const char* chosen;
    } cases[] = {
        {"*.zip", "C:\\"},                  // a pattern names no place: the directory shown
        {"", "C:\\"},
        {"empty", "C:\\Empty"},             // an empty directory, below the one shown
        {"c:\\LED", "C:\\Led"},             // spelt as stored
        {"led\\ledger.zip", "C:\\Led"},     // a file: its directory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DosFileDialog d(s, DosFileDialog::Open);
        d.fileNameEdit->setText(c.typed);
        d.directoryButton->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.dosFiles(), Names{c.chosen});
    }

    seam.answer(mbOK);
    DosFileDialog d(s, DosFileDialog::Open);
    d.show();
    d.fileNameEdit->setText("Gone");
    d.directoryButton->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.dosFiles().empty());
    ASSERT_EQ(seam.questions(Asked::Message).size(), 1u);
    EXPECT_EQ(seam.log()[0].text, "C:\\Gone\nPath does not exist.\nPlease verify the correct path was given.");
    // OK on a directory still opens it; the button then takes it.
    d.fileNameEdit->setText("led");
    d.okButton->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.directory(), "C:\\Led");
    d.directoryButton->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.dosFiles(), Names{"C:\\Led"});
}

TEST(DosMessageBox, ButtonsAnswersAndClosing)
{
    // The second member is the answer expected from Escape: Cancel if the box has it, otherwise
    // No, otherwise OK.
    struct Case {
        Buttons buttons;
        Button escape;
    } cases[] = {
        {mbYes | mbNo, mbNo},
        {mbYes | mbNo | mbCancel, mbCancel},
        {mbOK, mbOK},
        {mbOK | mbCancel, mbCancel},
    };
    for (const auto& c : cases) {
        {
            DosMessageBox box(MsgKind::Confirmation, "Delete?", c.buttons);
            // Asking for a button the box doesn't have gives null, so callers must check before
            // using the result.
            for (Button b : {mbYes, mbNo, mbOK, mbCancel})
                EXPECT_EQ(box.buttonFor(b) != nullptr, (c.buttons & b) != 0);
            box.show();
            // This differs from Escape: a box with Yes and No answers Cancel when closed but No on
            // Escape, so callers must expect mbCancel even where no such button was offered.
            box.close();   // from the frame: Cancel whatever the buttons
            EXPECT_FALSE(box.isVisible());
            EXPECT_EQ(box.answer(), mbCancel) << c.buttons;
        }
        {
            DosMessageBox box(MsgKind::Warning, "x", c.buttons);
            box.show();
            QTest::keyClick(&box, Qt::Key_Escape);
            EXPECT_EQ(box.answer(), c.escape) << c.buttons;
        }
        for (Button b : {mbYes, mbNo, mbOK, mbCancel}) {
            if (!(c.buttons & b)) continue;
            // A fresh box for each button, because the first click closes the box and fixes its
            // answer.
            DosMessageBox box(MsgKind::Error, "x", c.buttons);
            box.show();
            box.buttonFor(b)->click();
            EXPECT_EQ(box.answer(), b);
            EXPECT_FALSE(box.isVisible());
        }
    }
    DosMessageBox error(MsgKind::Error, "<none> & more", mbOK);
    EXPECT_EQ(error.icon(), QMessageBox::Critical);
    EXPECT_EQ(error.text(), "<none> & more");
    EXPECT_EQ(error.textFormat(), Qt::PlainText);
    EXPECT_EQ(DosMessageBox(MsgKind::Confirmation, "x", mbOK).icon(), QMessageBox::Question);
    EXPECT_EQ(DosMessageBox(MsgKind::Warning, "x", mbOK).icon(), QMessageBox::Warning);
    EXPECT_EQ(DosMessageBox(MsgKind::Information, "x", mbOK).icon(), QMessageBox::Information);
}
