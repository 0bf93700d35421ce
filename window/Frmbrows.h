// The directory browser of the preferences dialog: picks a directory for the
// default-directory field. The drive list and the directory list are joined
// only by the drive list's change handler.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TDirectoryListBox;
class TDriveComboBox;

class TBrowseDlg : public QDialog {
    Q_OBJECT
public:
    TBrowseDlg();
    ~TBrowseDlg() override;

    void FormShow();
    void Drive1Change();
    void cmdOKClick();
    void cmdCancelClick();

    QLabel* labCurDir = nullptr;
    TDriveComboBox* Drive1 = nullptr;
    TDirectoryListBox* Dir1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// The open browser, while there is one.
extern TBrowseDlg* BrowseDlg;
