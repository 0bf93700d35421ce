/*
 * Puts the program's questions to the user as modal Qt dialogs: messages, a line of input, file
 * choices and printing, as well as forms the caller supplies. The dialogs built here live on the
 * stack, take the active window as parent, and have their result read after exec() returns. The
 * input and file calls write their output argument only once the user has accepted, so a cancelled
 * question leaves the caller's value alone.
 */
#include "platform/widgets/QtSeam.h"

#include "platform/ui/qtext.h"
#include "platform/widgets/DosFileDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include <algorithm>

namespace ui {

namespace {

// What a title bar takes beside the caption: the window icon and up to three
// buttons, with the gaps between them.
constexpr int kTitleBarExtras = 120;

// Questions belong to the window the user works in, so they stay above it.
QWidget* owner() { return QApplication::activeWindow(); }

} // namespace

// ---- message box ----------------------------------------------------------------

DosMessageBox::DosMessageBox(MsgKind kind, const std::string& text, Buttons buttons, QWidget* parent)
    : QMessageBox(parent)
{
    switch (kind) {
    case MsgKind::Warning: setIcon(Warning); setWindowTitle(tr("Warning")); break;
    case MsgKind::Error: setIcon(Critical); setWindowTitle(tr("Error")); break;
    case MsgKind::Information: setIcon(Information); setWindowTitle(tr("Information")); break;
    case MsgKind::Confirmation: setIcon(Question); setWindowTitle(tr("Confirm")); break;
    }
    setTextFormat(Qt::PlainText);
    setText(qs(text));
    // A set without any of the four known buttons becomes a plain OK box, so there is something to
    // press.
    if ((buttons & (mbYes | mbNo | mbOK | mbCancel)) == 0) buttons = mbOK;
    if (buttons & mbYes) addButton(QMessageBox::Yes);
    if (buttons & mbNo) addButton(QMessageBox::No);
    if (buttons & mbOK) addButton(QMessageBox::Ok);
    if (buttons & mbCancel) addButton(QMessageBox::Cancel);
    // Has to follow the addButton calls, since buttonFor finds only buttons already added. OK is
    // preferred to Yes as the default.
    if (auto* b = buttonFor(mbOK)) setDefaultButton(static_cast<QPushButton*>(b));
    else if (auto* b = buttonFor(mbYes)) setDefaultButton(static_cast<QPushButton*>(b));
    // The first button present in this order answers the Escape key: a Yes and No box gets No, an
    // OK box gets OK.
    for (ui::Button esc : {mbCancel, mbNo, mbOK})
        if (auto* b = buttonFor(esc)) { setEscapeButton(b); break; }
}

// Null means that the box was built without this button; the constructor and answer() both rely on
// that.
QAbstractButton* DosMessageBox::buttonFor(ui::Button b) const
{
    switch (b) {
    case mbYes: return QMessageBox::button(QMessageBox::Yes);
    case mbNo: return QMessageBox::button(QMessageBox::No);
    case mbOK: return QMessageBox::button(QMessageBox::Ok);
    case mbCancel: return QMessageBox::button(QMessageBox::Cancel);
    }
    return nullptr;
}

ui::Button DosMessageBox::answer() const
{
    // Closing the window answers mbCancel even in a box without a Cancel button, whereas Escape in
    // a Yes and No box answers mbNo.
    if (closed_) return mbCancel;
    QAbstractButton* clicked = clickedButton();
    for (ui::Button b : {mbYes, mbNo, mbOK, mbCancel})
        if (clicked && clicked == buttonFor(b)) return b;
    return mbCancel;
}

void DosMessageBox::closeEvent(QCloseEvent* e)
{
    // QMessageBox would refuse the close or answer with its escape button.
    closed_ = true;
    // Calling QDialog's handler directly passes over the one in QMessageBox; it rejects the
    // dialog, which ends exec().
    QDialog::closeEvent(e);
}

void fitCaption(QWidget& dialog)
{
    // Measured in bold, so that a title bar drawn in bold still has room for the caption.
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title.setBold(true);
    const int needed = QFontMetrics(title).horizontalAdvance(dialog.windowTitle()) + kTitleBarExtras;
    // A dialog whose layout sizes it takes its width from its contents; asking
    // for its size makes a layout that is built on demand.
    dialog.sizeHint();
    QLayout* layout = dialog.layout();
    QLabel* label = layout ? dialog.findChild<QLabel*>() : nullptr;
    if (!label) {
        if (dialog.minimumWidth() < needed) dialog.setMinimumWidth(needed);
        return;
    }
    // The label is widened instead of the dialog, and the layout carries the width outwards. A
    // caption of 300 pixels needs 420; with side margins of 11 each, the label gets at least 398.
    // A larger minimum already set is kept.
    const QMargins m = layout->contentsMargins();
    label->setMinimumWidth(std::max(label->minimumWidth(), needed - m.left() - m.right()));
}

// ---- the seam -------------------------------------------------------------------

Button QtSeam::messageBox(MsgKind kind, const std::string& text, Buttons buttons)
{
    // With no active window the owner is null, and the box opens without a parent.
    DosMessageBox box(kind, text, buttons, owner());
    box.exec();
    return box.answer();
}

bool QtSeam::inputBox(const std::string& caption, const std::string& prompt, std::string& value)
{
    QInputDialog dlg(owner());
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setWindowTitle(qs(caption));
    dlg.setLabelText(qs(prompt));
    dlg.setTextValue(qs(value));
    // setMaxLength also cuts text already in the field, so a longer proposed value is shortened to
    // 255 characters as well.
    if (auto* edit = dlg.findChild<QLineEdit*>()) edit->setMaxLength(255);
    // Comes after the caption and prompt are set, because it measures the window title and works
    // on the label.
    fitCaption(dlg);
    if (dlg.exec() != QDialog::Accepted) return false;
    value = dlg.textValue().toStdString();
    return true;
}

bool QtSeam::openDialog(const FileDialogSettings& s, std::vector<std::string>& files)
{
    DosFileDialog dlg(s, DosFileDialog::Open, owner());
    if (dlg.exec() != QDialog::Accepted) return false;
    std::vector<std::string> chosen = dlg.dosFiles();
    // An accepted dialog without files counts as cancelled, which also guards the front() below.
    if (chosen.empty()) return false;
    // Must run before the move on the next line, which empties the list.
    changeToChosenDirectory(s, chosen.front());
    files = std::move(chosen);
    return true;
}

bool QtSeam::saveDialog(const FileDialogSettings& s, std::string& file)
{
    DosFileDialog dlg(s, DosFileDialog::Save, owner());
    if (dlg.exec() != QDialog::Accepted) return false;
    std::vector<std::string> chosen = dlg.dosFiles();
    if (chosen.empty()) return false;
    changeToChosenDirectory(s, chosen.front());
    file = chosen.front();
    return true;
}

bool QtSeam::printDialog(const PrintDialogSettings& s, QPrinter& printer)
{
    // Set before the dialog is built, so it opens with these values. They stay in the printer
    // after a cancel as well.
    printer.setCopyCount(s.copies);
    printer.setFromTo(s.fromPage, s.toPage);
    QPrintDialog dlg(&printer, owner());
    dlg.setMinMax(s.minPage, s.maxPage);
    // A host without any printer could not print at all without the file.
    const bool toFile = s.printToFile || QPrinterInfo::availablePrinters().isEmpty();
    dlg.setOption(QAbstractPrintDialog::PrintToFile, toFile);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dlg.exec() == QDialog::Accepted;
}

int QtSeam::showModal(QDialog& form)
{
    // The form remains the caller's; the value returned is the result code it was closed with.
    return form.exec();
}

} // namespace ui
