/*
 * Asks the program's modal questions through real Qt dialogs, run with exec(), which blocks until
 * the user is done. File settings and results are DOS paths while Qt works on host paths, so the
 * dos functions translate at both ends. For a file dialog the constructor turns the settings into
 * options, masks and a start directory, DosFilterProxy decides which rows show, accept() settles
 * the spelling of typed names and dosFiles() reads the outcome. The input and file methods write
 * the caller's out parameter only after a confirmed dialog.
 */
#include "platform/ui/QtSeam.h"

#include "platform/dos/dos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

namespace ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

bool hasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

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
    // Without this Qt guesses the format, and a message that looks like markup would be rendered
    // instead of shown as written.
    setTextFormat(Qt::PlainText);
    setText(qs(text));
    // A set with none of the four bits becomes mbOK, so the choice of default and escape button
    // below finds one.
    if ((buttons & (mbYes | mbNo | mbOK | mbCancel)) == 0) buttons = mbOK;
    if (buttons & mbYes) addButton(QMessageBox::Yes);
    if (buttons & mbNo) addButton(QMessageBox::No);
    if (buttons & mbOK) addButton(QMessageBox::Ok);
    if (buttons & mbCancel) addButton(QMessageBox::Cancel);
    // buttonFor() gives null for a button that was not added, so these tests ask which ones the
    // box has. For mbYes | mbNo the default is Yes and the escape button No.
    if (auto* b = buttonFor(mbOK)) setDefaultButton(static_cast<QPushButton*>(b));
    else if (auto* b = buttonFor(mbYes)) setDefaultButton(static_cast<QPushButton*>(b));
    for (ui::Button esc : {mbCancel, mbNo, mbOK})
        if (auto* b = buttonFor(esc)) { setEscapeButton(b); break; }
}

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

// closed_ is looked at first, because a close from the frame is no button press. Otherwise the
// clicked button is matched by pointer against the four possible ones.
ui::Button DosMessageBox::answer() const
{
    if (closed_) return mbCancel;
    QAbstractButton* clicked = clickedButton();
    // The test of clicked matters: buttonFor() is null for an absent button, so with nothing
    // clicked the first absent one would match and be returned as the answer.
    for (ui::Button b : {mbYes, mbNo, mbOK, mbCancel})
        if (clicked && clicked == buttonFor(b)) return b;
    return mbCancel;
}

void DosMessageBox::closeEvent(QCloseEvent* e)
{
    // QMessageBox would refuse the close or answer with its escape button.
    closed_ = true;
    // Naming QDialog skips the handler of QMessageBox; this one rejects the dialog, exec()
    // returns, and answer() finds closed_ set.
    QDialog::closeEvent(e);
}

// ---- file dialogs ---------------------------------------------------------------

void DosFilterProxy::setMasks(std::vector<std::string> masks)
{
    masks_ = std::move(masks);
    // Makes the proxy run filterAcceptsRow() again; without it the list would keep showing the
    // rows of the old masks.
    invalidateFilter();
}

void DosFilterProxy::setShowExecutables(bool on)
{
    showExecutables_ = on;
    invalidateFilter();
}

// Depends on its arguments alone, so the rule can be tried without a model. With the mask "*.dpr"
// the plain file "readme" is hidden, but an executable "run.sh" shows when showExecutables is on.
// An empty mask list shows everything.
bool DosFilterProxy::accepts(const QString& name, bool isDirectory, bool isExecutable, bool showExecutables,
                             const std::vector<std::string>& masks)
{
    return isDirectory || (showExecutables && isExecutable) || masks.empty()
           || matchesAnyMask(name.toStdString(), masks);
}

bool DosFilterProxy::filterAcceptsRow(int row, const QModelIndex& parent) const
{
    // The row counts in the source model, not in the proxy, so the index has to come from
    // sourceModel().
    const QModelIndex idx = sourceModel()->index(row, 0, parent);
    const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel());
    const bool isDirectory = fs && fs->isDir(idx);
    // showExecutables_ is tested first, which spares the file lookup for each row when the option
    // is off. Under a source model of another type fs is null and rows count as plain files.
    const bool isExecutable = showExecutables_ && fs && fs->fileInfo(idx).isExecutable();
    return accepts(idx.data(QFileSystemModel::FileNameRole).toString(), isDirectory, isExecutable, showExecutables_,
                   masks_);
}

// Gives one filter per entry in the same order, so an index is good for both lists. "Projects"
// becomes "Projects (*)", which lets Qt pass every name on to the proxy's masks.
QStringList qtNameFilters(const std::vector<FilterEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries) out << qs(e.text) + QStringLiteral(" (*)");
    return out;
}

DosFileDialog::DosFileDialog(const FileDialogSettings& s, Mode mode, QWidget* parent)
    : QFileDialog(parent), settings_(s), entries_(parseFilter(s.filter))
{
    // Must come before setProxyModel(), as a native dialog would not use the proxy.
    setOption(DontUseNativeDialog);
    setOption(HideNameFilterDetails);
    // The program asks its own overwrite question where it wants one.
    setOption(DontConfirmOverwrite, !(s.options & ofOverwritePrompt));
    if (!s.title.empty()) setWindowTitle(qs(s.title));
    if (mode == Save) {
        setAcceptMode(AcceptSave);
        setFileMode(AnyFile);
    } else {
        setAcceptMode(AcceptOpen);
        // Multiple choice takes existing files whether or not ofFileMustExist is set; for a single
        // choice that flag decides if a new name may be typed.
        if (s.options & ofAllowMultiSelect) setFileMode(ExistingFiles);
        else setFileMode((s.options & ofFileMustExist) ? ExistingFile : AnyFile);
    }
    if (!s.defaultExt.empty()) setDefaultSuffix(qs(s.defaultExt));

    // Without filter entries proxy_ stays null, useFilter() does nothing and no masks apply.
    if (!entries_.empty()) {
        proxy_ = new DosFilterProxy(this);
        proxy_->setShowExecutables(s.options & ofShowExecutables);
        setProxyModel(proxy_);
        qtFilters_ = qtNameFilters(entries_);
        setNameFilters(qtFilters_);
        // filterIndex counts from 1: with three entries 2 picks index 1, while 0 or 4 falls back
        // to the first.
        int index = s.filterIndex - 1;
        if (index < 0 || index >= static_cast<int>(entries_.size())) index = 0;
        selectNameFilter(qtFilters_[index]);
        // Called directly, because the handler that follows a change of filter is not connected
        // yet.
        useFilter(index);
        // The dialog reports the choice by the text it shows.
        connect(this, &QFileDialog::filterSelected, this, [this](const QString& shown) {
            // The text may be reported with or without the " (*)", so both forms are compared. Of
            // two entries with the same text the first wins.
            for (std::size_t i = 0; i < entries_.size(); ++i)
                if (qs(entries_[i].text).trimmed() == shown || qtFilters_[i] == shown) return useFilter(int(i));
        });
    }

    // A proposed name with a directory part starts the dialog there.
    std::string dir = s.initialDir;
    std::string name = s.fileName;
    if (!dos::directoryPart(name).empty()) {
        // The directory is taken before name is cut down to its last part, and it outranks
        // initialDir.
        dir = dos::directoryPart(name);
        name = dos::fileNamePart(name);
    }
    if (dir.empty()) dir = dos::currentDirectory();
    const std::string hostDir = dos::toHost(dir);
    // A directory that cannot be translated or does not exist is passed over, and the dialog keeps
    // the start directory Qt gave it.
    if (!hostDir.empty() && QFileInfo(qs(hostDir)).isDir()) setDirectory(qs(hostDir));
    // A wildcard proposal only narrows the list, which the filter already does.
    if (!name.empty() && !hasWildcard(name)) selectFile(qs(name));
}

void DosFileDialog::useFilter(int index)
{
    if (proxy_ && index >= 0 && index < static_cast<int>(entries_.size()))
        proxy_->setMasks(entries_[index].patterns);
}

// Ends in one of three ways: it closes the dialog itself with resolved_ filled, warns and stays
// open, or leaves the decision to QFileDialog::accept().
void DosFileDialog::accept()
{
    const QStringList files = selectedFiles();
    // Names are matched without regard to case, as the program expects. Qt's
    // own check would refuse such a name, and while the name field has the
    // focus it cannot be told the real spelling, so the dialog closes itself.
    QStringList resolved;
    bool changed = false;
    for (const QString& f : files) {
        QString host = f;
        if (!QFileInfo::exists(f)) {
            // The trip to a DOS path and back looks up the spelling on disk: with A.DBB present, a
            // typed "a.dbb" comes back as A.DBB. Names that exist as typed skip this.
            const std::string found = dos::toHost(dos::fromHost(f.toStdString()));
            if (!found.empty() && QFileInfo::exists(qs(found))) {
                host = qs(found);
                changed = true;
            }
        }
        // Unchanged names are added too, because resolved_ replaces the whole selection in
        // dosFiles().
        resolved << host;
    }
    if (changed) {
        resolved_ = resolved;
        QDialog::accept();
        return;
    }
    if (settings_.options & ofPathMustExist) {
        for (const QString& f : files) {
            const QFileInfo info(f);
            // A new name in an existing directory passes; one in a missing directory brings the
            // warning, and the return keeps the dialog open.
            if (!info.exists() && !info.dir().exists()) {
                QMessageBox::warning(this, windowTitle(),
                                     tr("%1\nPath does not exist.\nPlease verify the correct path was given.")
                                         .arg(QDir::toNativeSeparators(f)));
                return;
            }
        }
    }
    QFileDialog::accept();
}

// resolved_ goes first when filled, since selectedFiles() would still give the spelling the user
// typed.
std::vector<std::string> DosFileDialog::dosFiles() const
{
    std::vector<std::string> out;
    for (const QString& f : resolved_.isEmpty() ? selectedFiles() : resolved_)
        out.push_back(dos::fromHost(f.toStdString()));
    return out;
}

// ---- the seam -------------------------------------------------------------------

Button QtSeam::messageBox(MsgKind kind, const std::string& text, Buttons buttons)
{
    DosMessageBox box(kind, text, buttons, owner());
    // The value of exec() is not used, because answer() also knows whether the box was closed from
    // its frame.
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
    // QInputDialog has no length limit of its own, so it is set on the line edit inside.
    if (auto* edit = dlg.findChild<QLineEdit*>()) edit->setMaxLength(255);
    if (dlg.exec() != QDialog::Accepted) return false;
    value = dlg.textValue().toStdString();
    return true;
}

bool QtSeam::openDialog(const FileDialogSettings& s, std::vector<std::string>& files)
{
    DosFileDialog dlg(s, DosFileDialog::Open, owner());
    if (dlg.exec() != QDialog::Accepted) return false;
    std::vector<std::string> chosen = dlg.dosFiles();
    // Guards the front() below, and counts as a cancelled dialog for the caller.
    if (chosen.empty()) return false;
    // Must precede the move, after which chosen no longer holds the paths.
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
    // Set before the dialog is built on the printer, so it opens with these values. They stay in
    // the printer even when the user cancels.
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
    return form.exec();
}

} // namespace ui
