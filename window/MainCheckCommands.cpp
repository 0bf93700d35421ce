// Check Backup List and Verify Backup: what the list lacks of every file the
// compiler reads, and whether a backup holds the list as it is now.
#include "window/Frmmain.h"

#include "window/BackupChoice.h"
#include "window/Frmresult.h"
#include "core/project/ListLoader.h"
#include "core/backup/Generations.h"
#include "core/backup/Verify.h"
#include "window/Globals.h"
#include "core/helpers/Helpers.h"
#include "window/ScreenCursor.h"
#include "platform/dos/dos.h"
#include "core/settings/SettingsStore.h"

#include <QAction>
#include <QLineEdit>

namespace {

void showResults(TMainForm& main, const std::string& title, const std::vector<std::string>& lines,
                 const std::string& summary)
{
    SetScreenCursor(ui::Cursor::Default);
    TResultForm form(title, lines, summary, &main);
    ui::seam().showModal(form);
}

} // namespace

void TMainForm::mnuCheckClick()
{
    SetScreenCursor(ui::Cursor::HourGlass);
    BuildCheck check;
    try {
        check = CheckList(lstFiles->model().list().items(), labProject->text().toStdString(), ProgramSettings.Masks);
    } catch (const EStreamError& e) {
        SetScreenCursor(ui::Cursor::Default);
        ui::showException(e);
        return;
    }
    showResults(*this, "Check Backup List", CheckLines(check), CheckSummary(check));
}

void TMainForm::mnuVerifyClick()
{
    const auto chosen = ChooseBackup(OpenDialog, "Verify Backup: Choose a .ZIP File or a Directory");
    if (!chosen) return;
    SetScreenCursor(ui::Cursor::HourGlass);
    const std::vector<std::string> entries = lstFiles->model().list().items();
    // A directory of dated backups stands for the newest of them.
    const std::string backupPath = backup::BackupToTake(entries, labProject->text().toStdString(), *chosen);
    const backup::Layout layout{ProgramSettings.KeepFolders, false};
    std::vector<backup::Difference> differences;
    try {
        differences = backup::VerifyBackup(entries, backupPath, layout);
    } catch (const std::exception& e) {
        SetScreenCursor(ui::Cursor::Default);
        ui::showException(e);
        return;
    }
    std::vector<std::string> lines;
    for (const backup::Difference& d : differences)
        lines.push_back(backup::DifferenceLabel(d.kind) + d.entry);
    showResults(*this, "Verify Backup", lines, backup::VerifySummary(differences, backupPath));
}
