// Restore Backup: the list's files (or, without a list, every file of the
// backup) written back from a backup through the Restore dialog.
#include "window/Frmmain.h"

#include "window/Frmrestore.h"
#include "window/ScreenCursor.h"

#include <QLineEdit>

void TMainForm::mnuRestoreClick()
{
    // Without a list there is no project whose files these are.
    const bool listed = mnuVerify->isEnabled();
    TFormRestore form(listed ? lstFiles->model().list().items() : std::vector<std::string>{},
                      listed ? labProject->text().toStdString() : std::string(), *this, this);
    ui::seam().showModal(form);
    SetScreenCursor(ui::Cursor::Default);
}
