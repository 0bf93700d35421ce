// The preferences dialog: default project directory and backup switches, the
// archiver's compression method and window mode, and how the IDE is started.
// What it shows comes from ProgramSettings and the settings file; OK stores it
// back key by key, Cancel stores nothing.
#pragma once

#include "platform/ui/seam.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class StatusLine;

class TFormSettings : public QDialog {
    Q_OBJECT
public:
    // `status`: where the dialog says what it is for; `includeMark` sets the
    // check mark of the main window's Include .DPR File command, which is
    // the live setting this dialog reads and changes.
    TFormSettings(StatusLine& status, std::function<void(bool)> includeMark);
    ~TFormSettings() override;

    void FormCreate();
    void FormShow();
    void FormClose();
    void cmdBrowseClick();
    void Button1Click();
    void OKBtnClick();
    void HelpBtnClick();

    QTabWidget* TabbedNotebook1 = nullptr;
    // Page "Backup Options".
    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtDefDir = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QFrame* Bevel2 = nullptr;
    QCheckBox* chkMakFile = nullptr;
    QCheckBox* chkAlwaysOverwrite = nullptr;
    QCheckBox* chkAlwaysZip = nullptr;
    QCheckBox* chkZipMinimized = nullptr;
    // Page "Zip Options": the three methods lie over the group frame, so none
    // need be selected.
    QFrame* Bevel3 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* btnMax = nullptr;
    QRadioButton* btnImplode = nullptr;
    QRadioButton* btnShrink = nullptr;
    // Page "Delphi Options".
    QFrame* Bevel4 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtVBDirectory = nullptr;
    QPushButton* Button1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* optCurrentProj = nullptr;
    QRadioButton* optNewProj = nullptr;
    QCheckBox* chkVBMinimized = nullptr;
    // Page "Backup Contents".
    QFrame* Bevel5 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* chkComplete = nullptr;
    QCheckBox* chkKeepFolders = nullptr;
    QCheckBox* chkKeepDates = nullptr;
    QCheckBox* chkDatedBackups = nullptr;
    QLabel* labKeepBackups = nullptr;
    QLineEdit* txtKeepBackups = nullptr;   // digits; 0 or empty keeps all
    QCheckBox* chkUpdateOnly = nullptr;
    // On the form, beside every page.
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    // The file-open dialog of the IDE's Browse... button.
    ui::FileDialogSettings VBOpenDialog;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    StatusLine& status_;
    const std::function<void(bool)> includeMark_;
};

// The open preferences dialog, while there is one.
extern TFormSettings* FormSettings;
