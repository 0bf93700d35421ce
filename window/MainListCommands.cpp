// The main window's commands that build, save, open and edit the backup list.
#include "core/project/BackupSet.h"
#include "window/Frmappen.h"
#include "window/Frmexcl.h"
#include "window/Frmmain.h"
#include "core/project/ListLoader.h"
#include "window/Globals.h"
#include "core/project/ProjectReader.h"
#include "core/helpers/Helpers.h"
#include "window/ScreenCursor.h"
#include "platform/dos/dos.h"
#include "platform/help/help.h"
#include "platform/ui/application.h"
#include "platform/ui/qtext.h"
#include "resources/strings.h"
#include "core/settings/SettingsStore.h"

#include <QAction>
#include <QDateTime>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace {

using ui::qs;

// One trailing backslash goes, unless the text is a drive's root.
std::string withoutTrailingBackslash(std::string dir)
{
    const bool root = dir == "\\" || (dir.size() == 3 && dos::hasDrive(dir) && dir[2] == '\\');
    if (!root && !dir.empty() && dir.back() == '\\') dir.pop_back();
    return dir;
}

void selectFirst(TListBox& list)
{
    if (list.count() == 0) return;
    list.selectionModel()->setCurrentIndex(list.model().index(0), QItemSelectionModel::ClearAndSelect);
}

void closeHelpViewer()
{
    help::winHelp(ApplicationHelpFile, help::HelpQuit, 0);
}

bool exists(const std::string& file)
{
    return dos::stat(file).has_value();
}

} // namespace

void TMainForm::setUpListCommands()
{
    OpenDialog.options = ui::ofHideReadOnly | ui::ofPathMustExist | ui::ofFileMustExist;
    SaveDialog.title = "Save Backup Set As...";
    SaveDialog.filter = "Backup Sets (*.dbb)|*.dbb|All Files (*.*)|*.*";
    SaveDialog.fileName = "untitled.dbb";
    SaveDialog.defaultExt = "dbb";
    SaveDialog.options = ui::ofHideReadOnly | ui::ofPathMustExist;

    const auto onAction = [this](QAction* a, void (TMainForm::*handler)()) {
        ui::connectGuarded(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    const auto onButton = [this](QToolButton* b, void (TMainForm::*handler)()) {
        ui::connectGuarded(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    onAction(mnuNew, &TMainForm::mnuNewClick);
    onButton(btnNew, &TMainForm::mnuNewClick);
    onAction(mnuOpen, &TMainForm::mnuOpenClick);
    onButton(btnOpen, &TMainForm::mnuOpenClick);
    onAction(mnuSave, &TMainForm::mnuSaveClick);
    onButton(btnSave, &TMainForm::mnuSaveClick);
    onAction(mnuRevert, &TMainForm::mnuRevertClick);
    onAction(mnuAppend, &TMainForm::mnuAppendClick);
    onAction(mnuPopupAppend, &TMainForm::mnuAppendClick);
    onButton(btnAppend, &TMainForm::mnuAppendClick);
    onAction(mnuDelete, &TMainForm::mnuDeleteClick);
    onAction(mnuPopupDelete, &TMainForm::mnuDeleteClick);
    onButton(btnDelete, &TMainForm::mnuDeleteClick);
    onAction(mnuExclude, &TMainForm::mnuExcludeClick);
    // A checkable item has turned its mark over by the time it reports the
    // trigger; the handler does that itself, so the mark is put back first.
    ui::connectGuarded(mnuInclude, &QAction::triggered, this, [this](bool checked) {
        mnuInclude->setChecked(!checked);
        mnuIncludeClick();
    });
}

// ---- building from the project file ----------------------------------------------------

namespace {

// The list box is what the build fills, and the window's own
// RemoveExcluded takes the excluded entries out of it again.
ListTarget targetOf(TMainForm& form)
{
    return {
        {
            [&form](const std::string& entry) { form.lstFiles->add(entry); },
            [](const MissingFile& missing) {
                SetScreenCursor(ui::Cursor::Default);
                ui::messageBox(ui::MsgKind::Warning, MissingText(missing), ui::mbOK, true);
            },
        },
        [&form](const ExclusionMasks&) { form.RemoveExcluded(); },
    };
}

// The open dialog's choices: Delphi's projects, then Lazarus's, then every file.
std::string ProjectFilter()
{
    const std::string delphi = LoadStr(1041);
    const std::size_t all = delphi.find('|', delphi.find('|') + 1) + 1;
    return delphi.substr(0, all) + "Lazarus Project (*.lpr;*.lpi)|*.lpr;*.lpi|" + delphi.substr(all);
}

ListOptions optionsOf(const TMainForm& form)
{
    return {form.mnuInclude->isChecked(), ProgramSettings.Masks, ProgramSettings.Complete};
}

// The list is in; the window takes it as a new, modified list.
void listBuilt(TMainForm& form)
{
    form.EnableListCommands(true);
    form.labModified->setText(qs(DateAndTimeText(QDateTime::currentDateTime())));
    ModifiedFlag = true;
}

// The project file could not be read to its end: the window comes back with
// what was read, then the error is shown.
void recoverFromFailedBuild(TMainForm& form, const std::exception& error)
{
    form.ShowTotals(true);
    form.lstFiles->show();
    form.SetProgress(LoadStr(1059));
    SetScreenCursor(ui::Cursor::Default);
    ui::showException(error);
}

// Builds the list of ProjectFileName into the list box; false when the
// project file could not be read to its end (the window is back, the error
// shown).
bool buildInto(TMainForm& form, const BuildMoments& moments)
{
    try {
        BuildProjectList(ProjectFileName.str(), form.labProject->text().toStdString(), optionsOf(form),
                         targetOf(form), moments);
    } catch (const EStreamError& e) {
        recoverFromFailedBuild(form, e);
        return false;
    }
    return true;
}

// The built list comes into view, the first entry selected.
void showBuilt(TMainForm& form, const std::string& ready)
{
    form.lstFiles->show();
    form.SetProgress(ready);
    selectFirst(*form.lstFiles);
    SetScreenCursor(ui::Cursor::Default);
}

} // namespace

void TMainForm::mnuNewClick()
{
    if (ModifiedFlag && !AskToSaveModified(SaveFirst::New)) return;
    NewFromProject();
}

void TMainForm::NewFromProject()
{
    OpenDialog.title = LoadStr(1040);
    OpenDialog.fileName = "*.dpr";
    OpenDialog.filter = ProjectFilter();
    OpenDialog.initialDir = ProgramSettings.DefPath.str();
    std::vector<std::string> chosen;
    if (!ui::seam().openDialog(OpenDialog, chosen)) return;
    NewFromProjectFile(ProjectFileOf(chosen.front()));
}

void TMainForm::NewFromProjectFile(const std::string& project)
{
    SetScreenCursor(ui::Cursor::HourGlass);
    BackupSetName = LoadStr(998);
    SetProgress(LoadStr(1056));
    lstFiles->clear();
    lstFiles->hide();
    ProjectFileName = project;
    labProject->setText(qs(ProjectFileName));
    BuildMoments moments;
    moments.scan.scanned = [this] { SetProgress(LoadStr(1057)); };
    moments.excluding = [this] {
        listBuilt(*this);
        SetProgress(LoadStr(1058));
    };
    if (!buildInto(*this, moments)) return;
    ShowTotals(true);
    SetCaption(false);
    showBuilt(*this, LoadStr(1059));
}

void TMainForm::mnuRevertClick()
{
    RevertToProject();
}

void TMainForm::RevertToProject()
{
    if (ui::messageBox(ui::MsgKind::Warning, LoadStr(1024), ui::mbOK | ui::mbCancel, true) != ui::mbOK) return;
    if (!dos::fileExists(ProjectFileName.str())) {
        ui::messageBox(ui::MsgKind::Warning, LoadStr(1013), ui::mbOK, true);
        return;
    }
    SetScreenCursor(ui::Cursor::HourGlass);
    SetProgress(" Getting File Names.");
    lstFiles->clear();
    lstFiles->hide();
    ProjectFileName = labProject->text().toStdString();
    SetCaption(false);
    BuildMoments moments;
    moments.scan.opened = [this] { SetProgress(" Getting project files."); };
    moments.excluding = [this] {
        listBuilt(*this);
        SetProgress(" Removing excluded files");
    };
    if (!buildInto(*this, moments)) return;
    ShowTotals(true);
    showBuilt(*this, " Ready");
}

void TMainForm::mnuIncludeClick()
{
    mnuInclude->setChecked(!mnuInclude->isChecked());
}

void TMainForm::RemoveExcluded()
{
    for (std::size_t i = lstFiles->count(); i-- > 0;)
        if (IsExcluded(lstFiles->item(i), ProgramSettings.Masks)) lstFiles->removeAt(i);
}

// ---- backup set files ------------------------------------------------------------------

void TMainForm::SaveBackupSet(const std::string& FileName)
{
    SetScreenCursor(ui::Cursor::HourGlass);
    SetProgress(LoadStr(1061));
    const int rc = WriteBackupSet(FileName, BackupSetName.str(), ProjectFileName.str(),
                                  DateTimeToStr(QDateTime::currentDateTime()), lstFiles->model().list());
    if (rc != dos::Ok) {
        SetScreenCursor(ui::Cursor::Default);
        ui::messageBox(ui::MsgKind::Error, LoadStr(1014) + FileName + LoadStr(1015), ui::mbOK, true);
        return;
    }
    SetCaption(true);
    ModifiedFlag = false;
    SetProgress(LoadStr(1059));
    SetScreenCursor(ui::Cursor::Default);
}

void TMainForm::mnuSaveClick()
{
    if (lstFiles->count() == 0) {
        ui::messageBox(ui::MsgKind::Error, LoadStr(1025), ui::mbOK);
        return;
    }
    std::string name = BackupSetName.str();
    if (!ui::seam().inputBox(LoadStr(1073), LoadStr(1074), name)) return;
    BackupSetName = name;
    SaveDialog.initialDir = withoutTrailingBackslash(dos::directoryPart(labProject->text().toStdString()));
    std::string file;
    if (!ui::seam().saveDialog(SaveDialog, file)) return;
    SaveDialog.fileName = file;
    if (exists(file)
        && ui::messageBox(ui::MsgKind::Warning, LoadStr(1016) + file + LoadStr(1017), ui::mbYes | ui::mbNo, true)
               != ui::mbYes)
        return;
    SaveBackupSet(file);
}

void TMainForm::mnuOpenClick()
{
    if (ModifiedFlag && !AskToSaveModified(SaveFirst::Open)) return;
    OpenBackupSet();
}

void TMainForm::OpenBackupSet()
{
    OpenDialog.fileName = "*.dbb";
    OpenDialog.title = LoadStr(1042);
    OpenDialog.filter = LoadStr(1043);
    OpenDialog.initialDir = withoutTrailingBackslash(ProgramSettings.DefPath.str());
    std::vector<std::string> chosen;
    if (!ui::seam().openDialog(OpenDialog, chosen)) return;
    OpenBackupSetFile(chosen.front());
}

void TMainForm::OpenBackupSetFile(const std::string& file)
{
    SetProgress(LoadStr(1060));
    std::string date;
    try {
        ReadBackupSet(file, {
            [](const std::string& s) { BackupSetName = s; },
            [](const std::string& s) { ProjectFileName = s; },
            [&date](const std::string& s) { date = s; },
            [this] { lstFiles->clear(); },
            [this](const std::string& s) { lstFiles->add(s); },
        });
    } catch (const EStreamError&) {
        SetScreenCursor(ui::Cursor::Default);
        ui::messageBox(ui::MsgKind::Error, LoadStr(1012) + " " + file, ui::mbOK, true);
        return;
    }
    SetCaption(true);
    labProject->setText(qs(ProjectFileName));
    labModified->setText(qs(date));
    EnableListCommands(true);
    lstFiles->viewport()->update();
    ShowTotals(true);
    selectFirst(*lstFiles);
    SetProgress(LoadStr(1059));
    ModifiedFlag = false;
}

bool TMainForm::AskToSaveModified(SaveFirst variant, TCloseAction* Action)
{
    const bool closing = variant == SaveFirst::Close;
    const auto keepOpen = [&] {
        if (Action) *Action = caNone;
    };
    const auto closeWindow = [&] {
        closeHelpViewer();
        if (Action) *Action = caFree;
    };

    const ui::Button answer =
        ui::messageBox(ui::MsgKind::Confirmation, LoadStr(1008), ui::mbYes | ui::mbNo | ui::mbCancel);
    if (answer == ui::mbNo) {
        if (closing) closeWindow();
        return true;
    }
    if (answer != ui::mbYes) {
        if (closing) keepOpen();
        return false;
    }

    // The New variant saves an empty list too; the others refuse it, and
    // closing then goes on without saving.
    if (variant != SaveFirst::New && lstFiles->count() == 0) {
        ui::messageBox(ui::MsgKind::Error, LoadStr(1025), ui::mbOK);
        return false;
    }

    std::string name = BackupSetName.str();
    const bool named = ui::seam().inputBox(LoadStr(1073), LoadStr(1074), name);
    if (closing) {
        // Cancel keeps the current name; an empty name keeps the window open.
        if (!named) name = BackupSetName.str();
        name = cut(name, 50);
        if (name.empty()) {
            keepOpen();
            return false;
        }
    } else if (!named) {
        return false;
    }
    BackupSetName = name;

    std::string file;
    if (!ui::seam().saveDialog(SaveDialog, file)) {
        if (closing) keepOpen();
        return false;
    }
    SaveDialog.fileName = file;

    if (exists(file)) {
        const std::string question = LoadStr(1016) + file + LoadStr(1017);
        if (variant == SaveFirst::New) {
            const ui::Button overwrite =
                ui::messageBox(ui::MsgKind::Warning, question, ui::mbYes | ui::mbNo | ui::mbCancel, true);
            if (overwrite == ui::mbNo) return true;
            if (overwrite != ui::mbYes) return false;
        } else if (ui::messageBox(ui::MsgKind::Warning, question, ui::mbOK | ui::mbCancel, true) != ui::mbOK) {
            if (closing) keepOpen();
            return false;
        }
    }

    SaveBackupSet(file);
    switch (variant) {
    case SaveFirst::New: return true;
    case SaveFirst::Open: return false;   // saved; the user opens a set with a second Open
    case SaveFirst::Close: closeWindow(); return true;
    }
    return false;
}

void TMainForm::FormClose(QObject* Sender, TCloseAction& Action)
{
    (void)Sender;
    if (!ModifiedFlag) return;
    AskToSaveModified(SaveFirst::Close, &Action);
}

// ---- editing the list by hand ----------------------------------------------------------

namespace {

// A dialog of the list made under the hourglass and shown modally; the
// dialog restores the cursor when it shows, this when making or showing fails.
template <typename Form>
void showListDialog(TMainForm& main)
{
    SetScreenCursor(ui::Cursor::HourGlass);
    try {
        Form form(main);
        ui::seam().showModal(form);
    } catch (...) {
        SetScreenCursor(ui::Cursor::Default);
        throw;
    }
}

} // namespace

void TMainForm::mnuAppendClick()
{
    showListDialog<TAppendForm>(*this);
    lstFiles->viewport()->update();
    ShowTotals(true);
}

void TMainForm::mnuDeleteClick()
{
    QModelIndexList selected = lstFiles->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    if (ui::messageBox(ui::MsgKind::Confirmation, LoadStr(1018), ui::mbYes | ui::mbNo) != ui::mbYes) return;
    SetScreenCursor(ui::Cursor::HourGlass);
    std::vector<int> rows;
    rows.reserve(std::size_t(selected.size()));
    for (const QModelIndex& i : selected) rows.push_back(i.row());
    std::sort(rows.rbegin(), rows.rend());
    for (const int row : rows) lstFiles->removeAt(std::size_t(row));
    lstFiles->viewport()->update();
    ShowTotals(true);
    ModifiedFlag = true;
    selectFirst(*lstFiles);
    SetScreenCursor(ui::Cursor::Default);
}

void TMainForm::mnuExcludeClick()
{
    showListDialog<TFormExclude>(*this);
}

void TMainForm::OpenOnStart(const std::string& file)
{
    const std::string path = dos::fromArgument(file);
    if (dos::equalsNoCase(dos::extensionPart(path), ".dbb")) OpenBackupSetFile(path);
    else NewFromProjectFile(ProjectFileOf(path));
}
