// The modal seam on real Qt dialogs.
#pragma once

#include "platform/ui/filedialog.h"
#include "platform/ui/seam.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStringList>

namespace ui {

class QtSeam : public ModalSeam {
public:
    Button messageBox(MsgKind kind, const std::string& text, Buttons buttons) override;
    bool inputBox(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool openDialog(const FileDialogSettings& s, std::vector<std::string>& files) override;
    bool saveDialog(const FileDialogSettings& s, std::string& file) override;
    bool printDialog(const PrintDialogSettings& s, QPrinter& printer) override;
    int showModal(QDialog& form) override;
};

// The message box of one kind with the chosen buttons. As on the old platform
// OK (else Yes) is the default button and Esc presses Cancel, else No, else
// OK; closing the box from its frame answers Cancel whatever the buttons.
class DosMessageBox : public QMessageBox {
    Q_OBJECT
public:
    DosMessageBox(MsgKind kind, const std::string& text, Buttons buttons, QWidget* parent = nullptr);
    // The button pressed; mbCancel when the box was closed.
    ui::Button answer() const;
    QAbstractButton* buttonFor(ui::Button b) const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool closed_ = false;
};

// Shows the files of the chosen filter choice, matched as DOS masks without
// regard to case ("*.dpr" shows PROJECT1.DPR, "*.*" shows names without a
// dot); directories always show.
class DosFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setMasks(std::vector<std::string> masks);
    const std::vector<std::string>& masks() const { return masks_; }
    // Executable files show whatever the masks (ofShowExecutables).
    void setShowExecutables(bool on);
    static bool accepts(const QString& name, bool isDirectory, bool isExecutable, bool showExecutables,
                        const std::vector<std::string>& masks);

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    std::vector<std::string> masks_;
    bool showExecutables_ = false;
};

// Qt's own name filters for the choices: the text as the label, filtering
// left to DosFilterProxy (Qt's wildcards differ from DOS masks).
QStringList qtNameFilters(const std::vector<FilterEntry>& entries);

// The open or save dialog set up from the settings (non-native, so the
// filtering is ours on every platform).
class DosFileDialog : public QFileDialog {
    Q_OBJECT
public:
    enum Mode { Open, Save };
    DosFileDialog(const FileDialogSettings& s, Mode mode, QWidget* parent = nullptr);
    // The chosen files as DOS paths.
    std::vector<std::string> dosFiles() const;
    DosFilterProxy* filterProxy() const { return proxy_; }

public slots:
    void accept() override;

private:
    void useFilter(int index);

    FileDialogSettings settings_;
    std::vector<FilterEntry> entries_;
    QStringList qtFilters_;
    DosFilterProxy* proxy_ = nullptr;
    // Typed names found under another letter case, as host paths.
    QStringList resolved_;
};

} // namespace ui
