// The main window: menus, toolbar, the project and date fields, the backup
// list and the status bar. Every command is a handler of this form.
#pragma once

#include "window/BackupListModel.h"
#include "window/Form3d.h"
#include "window/StatusLine.h"
#include "platform/ui/seam.h"

#include <QListView>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TAboutBoxDlg;

// The backup list box: items kept in its own order, several selectable.
class TListBox : public QListView {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr);
    BackupListModel& model() { return model_; }
    const BackupListModel& model() const { return model_; }
    std::size_t count() const { return model_.list().size(); }
    const std::string& item(std::size_t i) const { return model_.list().at(i); }
    std::size_t add(const std::string& item) { return model_.add(item); }
    void clear() { model_.clear(); }
    void removeAt(std::size_t i) { model_.removeAt(i); }
    bool isSelected(std::size_t i) const;
    void setSelected(std::size_t i, bool selected);

protected:
    // A right click only opens the context menu, as on the old list box: the
    // selection its commands act on stays as it was.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BackupListModel model_;
};

// What closing the main window does once its close handler has run: caHide
// (the default) and caFree close it and end the program, caNone keeps it open.
enum TCloseAction { caNone, caHide, caFree };

// The operations that ask the save-first question before they go on.
enum class SaveFirst { New, Open, Close };

class TMainForm : public TForm3D, public StatusLine {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    // Switches every command that needs a list.
    void EnableListCommands(bool enable);
    // Rewrites the file count and byte total panels.
    void ShowTotals(bool count);
    // Shows one blank and the application's current hint in labProgress.
    void ShowStatusHint(const std::string& hint);
    // Writes a status text into labProgress and repaints it at once.
    void SetProgress(const std::string& text) override;
    // "Pelbury", or "Pelbury - " and the set name.
    void SetCaption(bool withSetName);

    // Controls, named as the layout names them.
    QFrame* Toolbar = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* labProject = nullptr;
    QLabel* label10 = nullptr;
    QLineEdit* labModified = nullptr;
    QLabel* Label2 = nullptr;
    TListBox* lstFiles = nullptr;
    QFrame* Status = nullptr;
    QLabel* labProgress = nullptr;
    QLabel* labTotFiles = nullptr;
    QLabel* labTotBytes = nullptr;

    QMenu* mnuBackup = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuStartBackup = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuCheck = nullptr;
    QAction* mnuVerify = nullptr;
    QAction* mnuRestore = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuRevert = nullptr;
    QMenu* mnuFiles = nullptr;
    QAction* mnuAppend = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuInclude = nullptr;
    QAction* mnuRunVB = nullptr;
    QMenu* mnuSettings = nullptr;
    QAction* mnuPrgSettings = nullptr;
    QAction* mnuExclude = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Contents1 = nullptr;
    QAction* SearchforHelpOn1 = nullptr;
    QAction* HowtoUseHelp1 = nullptr;
    QAction* About1 = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* mnuPopupAppend = nullptr;
    QAction* mnuPopupDelete = nullptr;

    QToolButton* btnNew = nullptr;
    QToolButton* btnOpen = nullptr;
    QToolButton* btnSave = nullptr;
    QToolButton* btnStart = nullptr;
    QToolButton* btnVB = nullptr;
    QToolButton* btnAppend = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnHelp = nullptr;

    // The window's open and save dialogs with their fixed settings; each use
    // of OpenDialog sets its own title, filter, name and directory, while
    // SaveDialog keeps its last file name and initial directory.
    ui::FileDialogSettings OpenDialog;
    ui::FileDialogSettings SaveDialog;

    // Building the list from a project file.
    void mnuNewClick();
    void NewFromProject();
    // New Backup's work once the project file is chosen.
    void NewFromProjectFile(const std::string& project);
    void mnuRevertClick();
    void RevertToProject();
    void mnuIncludeClick();
    // Drops the entries the exclusion masks name.
    void RemoveExcluded();
    // Backup set files.
    void mnuSaveClick();
    void SaveBackupSet(const std::string& FileName);
    void mnuOpenClick();
    void OpenBackupSet();
    // Open Backup Set's work once the set file is chosen.
    void OpenBackupSetFile(const std::string& file);
    // A file handed to the program when it starts, as a file manager does:
    // a backup set (.dbb) is opened, anything else built as a project.
    void OpenOnStart(const std::string& file);
    // New and Open: true when the caller's operation goes on. Close: sets *Action.
    bool AskToSaveModified(SaveFirst variant, TCloseAction* Action = nullptr);
    void FormClose(QObject* Sender, TCloseAction& Action);
    // Editing the list by hand, and the exclusion masks.
    void mnuAppendClick();
    void mnuDeleteClick();
    void mnuExcludeClick();
    // The backup run: the destination dialog, modal.
    void mnuStartBackupClick();
    // The backup list report on a printer the user picks.
    void mnuPrintClick();
    // What the list lacks of every file the compiler reads, and how a backup
    // compares with the list, each shown in a list window.
    void mnuCheckClick();
    void mnuVerifyClick();
    void mnuRestoreClick();
    // Preferences, Run Delphi, help and the about box.
    void mnuPrgSettingsClick();
    void mnuRunVBClick();
    void Contents1Click();
    void SearchforHelpOn1Click();
    void HowtoUseHelp1Click();
    void btnHelpClick();
    void About1Click();
    TAboutBoxDlg* AboutBox = nullptr;

public slots:
    void mnuExitClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void setUpListCommands();
    void setUpSettingsCommands();
    void buildMenus();
    void buildToolbar();
    void buildPanels();
    QAction* addItem(QMenu* menu, const char* name, const char* caption, const char* shortcut,
                     const char* hint);
    QToolButton* addButton(const char* name, int left, int picture, const char* hint);
};

extern TMainForm* MainForm;
