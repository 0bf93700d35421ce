// The open and save dialog of the old platform, on the DOS layer: a file name
// field over the list of matching files, the directories of the drive, the
// file types and the drives. It shows DOS paths and takes typed ones
// (absolute, relative, any letter case); the choice comes back as a DOS path.
#pragma once

#include "platform/ui/filedialog.h"
#include "platform/ui/seam.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TFilterComboBox;

namespace ui {

class DosFileDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { Open, Save };
    // Starts in the directory of the proposed name, else the initial
    // directory, else the current one. Browsing leaves the current
    // directories as they were; only the seam's confirmed choice moves them.
    DosFileDialog(const FileDialogSettings& s, Mode mode, QWidget* parent = nullptr);
    ~DosFileDialog() override;

    // The chosen files as DOS paths, spelt as stored; empty until confirmed.
    const std::vector<std::string>& dosFiles() const { return chosen_; }
    // The directory the lists show ("C:\PROJ").
    std::string directory() const;

    QLineEdit* fileNameEdit = nullptr;
    TFileListBox* fileList = nullptr;
    QLabel* dirLabel = nullptr;
    TDirectoryListBox* dirList = nullptr;
    TFilterComboBox* filterCombo = nullptr;
    TDriveComboBox* driveCombo = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* directoryButton = nullptr;   // "Use This Directory", with ofAllowDirectory

public slots:
    // Takes what the name field holds: a pattern filters the list, a
    // directory opens, a file (or several, in a multiple choice) confirms.
    void accept() override;
    // Confirms a directory: the one the name field names (a file's own
    // directory for a file), else the one the lists show.
    void useDirectory();
    void done(int result) override;

private:
    std::vector<std::string> typedNames() const;
    bool takeOne(const std::string& typed);
    bool takeSeveral(const std::vector<std::string>& names);
    void showNames();
    void goTo(const std::string& dir);

    FileDialogSettings settings_;
    Mode mode_;
    SavedDirectories saved_;
    bool finished_ = false;
    std::vector<std::string> chosen_;
};

} // namespace ui
