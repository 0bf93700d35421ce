// The modal seam on real Qt dialogs.
#pragma once

#include "platform/ui/seam.h"

#include <QMessageBox>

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

// Widens `dialog` so that the title bar can show all of its caption beside the
// icon and buttons the window manager puts there.
void fitCaption(QWidget& dialog);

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

} // namespace ui
