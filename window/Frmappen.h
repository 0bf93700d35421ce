// The append dialog: pick files of any directory and add them to the backup
// list, leaving out those already listed.
#pragma once

#include <QDialog>

#include <string>

class QFrame;
class QLabel;
class QPushButton;
class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TFilterComboBox;
class TMainForm;

class TAppendForm : public QDialog {
    Q_OBJECT
public:
    explicit TAppendForm(TMainForm& main);

    // True when the backup list holds the path, letters a to z compared
    // without regard to case.
    bool IsInList(const std::string& path) const;

    void FormShow();
    void FormClose();
    void cmdSelectAllClick();
    void cmdClearAllClick();
    void cmdOkClick();
    void cmdHelpClick();

    QFrame* Bevel1 = nullptr;
    QLabel* labCurDir = nullptr;
    TDriveComboBox* Drive1 = nullptr;
    TFilterComboBox* cboFilter = nullptr;
    TDirectoryListBox* Dir1 = nullptr;
    TFileListBox* File1 = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdSelectAll = nullptr;
    QPushButton* cmdClearAll = nullptr;
    QPushButton* cmdHelp = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMainForm& main_;
};
