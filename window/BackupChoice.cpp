#include "window/BackupChoice.h"

#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"

#include <vector>

std::optional<std::string> ChooseBackup(ui::FileDialogSettings dialog, const std::string& title)
{
    dialog.title = title;
    dialog.filter = "ZIP Archives (*.zip)|*.zip|Files in a Backup Directory (*.*)|*.*";
    dialog.fileName = "*.zip";
    dialog.initialDir = {};
    dialog.options |= ui::ofAllowDirectory;
    std::vector<std::string> chosen;
    if (!ui::seam().openDialog(dialog, chosen)) return std::nullopt;
    const std::string& choice = chosen.front();
    if (dos::directoryExists(choice) || dos::equalsNoCase(dos::extensionPart(choice), ".zip")) return choice;
    return RemoveBackslash(dos::directoryPart(choice));
}
