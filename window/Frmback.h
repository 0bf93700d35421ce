// The destination dialog: pick a drive and directory, set the two backup
// options and start the run, which copies every listed file into that
// directory or packs them into one ZIP archive there.
#pragma once

#include "core/backup/BackupJob.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class TDirectoryListBox;
class TDriveComboBox;
class TExec;
class StatusLine;

// What the destination dialog backs up, as it is each time it is asked: the
// list's entries and the file name of the project it belongs to.
struct BackupSource {
    std::function<std::vector<std::string>()> entries;
    std::function<std::string()> projectFile;
};

class TBackupForm : public QDialog {
    Q_OBJECT
public:
    // `status` is where the dialog and the run say what they do.
    TBackupForm(BackupSource source, StatusLine& status);
    ~TBackupForm() override;

    void FormCreate();
    void FormShow();
    void FormClose();
    void cmdCancelClick();
    void cmdCreateDirClick();
    void cmdBackupClick();
    void DoAbort();
    void ZipFiles();
    void ShowErrorMsg(std::uint16_t code);
    void BitBtn3Click();

    // The free bytes the last free-space check found (-1: not measurable).
    std::int64_t Free = 0;
    // A run (copy or packing) is under way; the dialog takes no command then.
    bool Running() const { return running_; }

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* labDirectory = nullptr;
    QPushButton* cmdBackup = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* BitBtn3 = nullptr;
    TDriveComboBox* Drive1 = nullptr;
    TDirectoryListBox* Dir1 = nullptr;
    QPushButton* cmdCreateDir = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* chkOverwrite = nullptr;
    QCheckBox* chkZip = nullptr;
    TExec* Exec = nullptr;

public slots:
    // Ends the modal loop; refused while a run is under way.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class RunLock;
    // Start Backup's work once the dialog takes no other command.
    void BackupRun();
    void CopyRun();
    // The backup job for the dialog's list, destination and options, its
    // questions asked in boxes.
    backup::BackupOutcome RunJob(backup::RunKind kind, backup::JobHooks hooks);
    // Where and how the files land, as the preferences say.
    static backup::Layout layout();
    void CloseDialog();

    const BackupSource source_;
    StatusLine& status_;
    bool running_ = false;
};

// The destination dialog while it is open, or none.
extern TBackupForm* BackupForm;
