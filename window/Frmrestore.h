// Restore Backup: the backup (an archive or a directory), where its files go
// (their own places or a directory), a preview of what the run will do, and
// the run with the progress window, asking about each file that differs.
#pragma once

#include "core/backup/Restore.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class StatusLine;

class TFormRestore : public QDialog {
    Q_OBJECT
public:
    // `entries`: the list whose files are restored; empty, every file of the
    // backup, which then goes below a directory. `projectFile` names the
    // dated backups a directory of them may hold.
    TFormRestore(std::vector<std::string> entries, std::string projectFile, StatusLine& status, QWidget* owner);
    ~TFormRestore() override;

    void cmdBrowseClick();
    void cmdPreviewClick();
    void OKBtnClick();

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtBackup = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* optOwnPlaces = nullptr;
    QRadioButton* optDirectory = nullptr;
    QLineEdit* txtDirectory = nullptr;
    QCheckBox* chkOverwrite = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* lstPreview = nullptr;
    QLabel* labSummary = nullptr;
    QPushButton* cmdPreview = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    // Any change of a choice drops the preview: OK runs only what was shown.
    void choicesChanged();
    backup::RestoreHooks runHooks(class TFormStatus*& progress);

    const std::vector<std::string> entries_;
    const std::string projectFile_;
    StatusLine& status_;
    std::unique_ptr<backup::Restore> plan_;
    std::string backup_;   // the backup the plan reads
};
