// The Print command of the main window: the print dialog, the status window
// and the report as it reaches the chosen printer (here a PDF file).
#include "support/list_window.h"
#include "support/pdf_text.h"
#include "support/temp_tree.h"

#include "window/Frmpstat.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// What the status window showed each time it painted its text.
struct StatusWindowWitness : QObject {
    // A filter on the application object sees the events of every widget in the main thread, so it
    // catches a window that the test has no pointer to and that is gone before the command
    // returns.
    StatusWindowWitness() { qApp->installEventFilter(this); }
    ~StatusWindowWitness() override { qApp->removeEventFilter(this); }

    // Values copied at the moment of painting, since the window no longer exists when the test
    // reads them. The owner is kept only to be compared.
    struct Look {
        std::string caption, text;
        QWidget* owner;
        bool modal, bold;
        QSize client;
        QRect label;
        ui::Cursor cursor;
    };
    std::vector<Look> paints;
    int shown = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<TfrmPStatus*>(o)) ++shown;
        // Only paints of the label itself count, found through its parent. The cast gives null for
        // a null parent or another class, so unrelated events drop out here.
        if (e->type() == QEvent::Paint)
            if (auto* form = qobject_cast<TfrmPStatus*>(o->parent()); form && o == form->Label1)
                paints.push_back({form->windowTitle().toStdString(), form->Label1->text().toStdString(),
                                  form->parentWidget(), form->isModal(), form->Label1->font().bold(), form->size(),
                                  form->Label1->geometry(), ui::cursor()});
        // False lets each event go on to its receiver; true would swallow it and the window would
        // never be painted.
        return false;
    }
};

// Notes at each message box whether a status window still exists.
class BoxSeam : public ui::ScriptedSeam {
public:
    ui::Button messageBox(ui::MsgKind kind, const std::string& text, ui::Buttons buttons) override
    {
        // Recorded before the call is passed on, so the state is the one at the moment the box
        // appears. The base class then logs the box and gives the scripted answer.
        statusWindows.push_back(MainForm->findChildren<TfrmPStatus*>().size());
        cursors.push_back(ui::cursor());
        return ScriptedSeam::messageBox(kind, text, buttons);
    }
    std::vector<std::size_t> statusWindows;
    std::vector<ui::Cursor> cursors;
};

ui::ScriptedSeam::PrinterSetup toPdf(const std::string& file)
{
    // The file name is captured by value, because the returned function runs later, when the print
    // dialog is answered, and the argument is gone by then.
    return [file](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file));
    };
}

} // namespace

using Print = ListWindow;

TEST_F(Print, PrintsTheListOnTheChosenPrinterWithTheStatusWindowUp)
{
    buildProject();
    // The name typed for a save that was then cancelled: the report prints it
    // although the caption still shows the old one.
    seam.input("Weekly 2").cancelFileDialog();
    form->mnuSaveClick();
    ASSERT_EQ(caption(), "Pelbury");
    // Saving has logged its own dialogs; clearing them lets the check below expect the print
    // dialog as the sole entry.
    seam.clearLog();

    const TempTree dir("pelbury-print");
    const std::string pdf = dir.host("report.pdf");
    seam.print(toPdf(pdf));
    // Noted before printing, so that the test can show the flag is left as it was, whichever state
    // the save attempt put it in.
    const bool modified = ModifiedFlag;
    StatusWindowWitness witness;
    form->mnuPrint->trigger();

    ASSERT_THAT(tokens(seam.log()), ElementsAre("print dialog"));
    const ui::PrintDialogSettings& dialog = seam.log()[0].print;
    EXPECT_EQ(dialog.copies, 1);
    EXPECT_EQ(std::vector({dialog.fromPage, dialog.toPage, dialog.minPage, dialog.maxPage}), std::vector({1, 1, 1, 1}));
    // A file is offered only where no printer is installed.
    EXPECT_EQ(dialog.printToFile, QPrinterInfo::availablePrinterNames().isEmpty());

    // Painted while the command ran, before the hourglass.
    ASSERT_FALSE(witness.paints.empty());
    // The first paint is the one that matters: the text has to be visible before the slow part
    // starts, which the default cursor below confirms.
    const auto& look = witness.paints.front();
    EXPECT_EQ(look.caption, "Print Status");
    EXPECT_EQ(look.text, "Printing current backup list, Please stand by...");
    EXPECT_EQ(look.owner, form.get());
    EXPECT_FALSE(look.modal);
    EXPECT_TRUE(look.bold);
    EXPECT_EQ(look.client, QSize(282, 62));
    EXPECT_EQ(look.label, QRect(10, 21, 264, 13));
    EXPECT_EQ(look.cursor, ui::Cursor::Default);
    // The window must be destroyed, not just hidden, as findChildren would still find a hidden
    // one.
    EXPECT_TRUE(form->findChildren<TfrmPStatus*>().empty());
    EXPECT_EQ(ui::cursor(), ui::Cursor::Default);

    // The lines after the title, in printing order: set name, project, date, heading, one line for
    // each entry and the totals. The texts come from the live window, so they follow whatever
    // buildProject made.
    std::vector<std::string> expected = {"Set Name: Weekly 2", "Project Name: C:\\PROJ\\Project1.dpr",
                                         "Modified Date/Time: " + text(form->labModified), "File List:"};
    for (const auto& e : entries()) expected.push_back(e);
    expected.push_back(OneBlank(text(form->labTotBytes) + "     " + text(form->labTotFiles)));
    std::vector<std::string> printed;
    for (const auto& line : PdfLines(pdf)) printed.push_back(OneBlank(line.text));
    ASSERT_FALSE(printed.empty());
    // Only the two ends of the title line are checked; what stands between them is left open.
    EXPECT_TRUE(printed[0].starts_with("Backup Report: ") && printed[0].ends_with(" BY: Pelbury v1.1")) << printed[0];
    // The title is skipped and the rest must match line for line. begin() + 1 needs at least one
    // line, which the assertion above guarantees.
    EXPECT_EQ(std::vector(printed.begin() + 1, printed.end()), expected);

    // Printing changes nothing in the window.
    EXPECT_EQ(caption(), "Pelbury");
    EXPECT_EQ(ModifiedFlag, modified);
    EXPECT_EQ(text(form->labProgress), " Ready");
}

TEST_F(Print, CancellingTheDialogPrintsNothing)
{
    buildProject();
    seam.cancelPrint();
    StatusWindowWitness witness;
    form->btnPrint->click();
    EXPECT_THAT(tokens(seam.log()), ElementsAre("print dialog"));
    // The status window must not even flash up, so show events are counted instead of looking for
    // a window afterwards.
    EXPECT_EQ(witness.shown, 0);
    EXPECT_EQ(ui::cursor(), ui::Cursor::Default);
}

TEST_F(Print, APrinterFailureClosesTheStatusWindowBeforeTheErrorBox)
{
    buildProject();
    const TempTree dir("pelbury-print");
    // The directory "missing" is never created, so the printer cannot open its file there.
    const std::string pdf = dir.host("missing/report.pdf");
    // Takes over from the fixture's seam for this command; the dialog and the box are looked up in
    // its log, not in seam's.
    BoxSeam boxes;
    boxes.print(toPdf(pdf)).answer(ui::mbOK);
    StatusWindowWitness witness;
    form->mnuPrint->trigger();

    EXPECT_EQ(witness.shown, 1);
    ASSERT_THAT(tokens(boxes.log()), ElementsAre("print dialog", "Cannot create file " + pdf + " [OK]"));
    EXPECT_EQ(boxes.log()[1].kind, ui::MsgKind::Error);
    // One element means one message box, and its value 0 means that no status window existed when
    // it appeared.
    EXPECT_THAT(boxes.statusWindows, ElementsAre(0u));
    EXPECT_THAT(boxes.cursors, ElementsAre(ui::Cursor::Default));
    EXPECT_FALSE(std::filesystem::exists(pdf));
}
