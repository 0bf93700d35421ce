#include "window/IdeLaunch.h"

#include "platform/exec/exec.h"
#include "platform/ui/iconify.h"
#include "platform/ui/seam.h"
#include "resources/strings.h"
#include "core/settings/SettingsStore.h"

namespace {

constexpr int kNoProject = 1062;          // "<none>"
constexpr int kStartFailed = 1023;
constexpr int kCheckDelphiPath = 1011;

bool withProject(std::string_view run, std::string_view projectField)
{
    return run != "New" && projectField != LoadStr(kNoProject);
}

} // namespace

std::vector<std::string> IdeArguments(std::string_view delphiPath, std::string_view run, std::string_view projectField)
{
    if (!withProject(run, projectField)) return {std::string(delphiPath)};
    return {std::string(delphiPath), std::string(projectField)};
}

void RunIde(const std::string& projectField)
{
    // Not cut to a fixed length: a cut line would hand the IDE a truncated path.
    const int result =
        exec::startProgram(IdeArguments(ProgramSettings.DelphiPath.str(), ProgramSettings.Run.str(), projectField));
    if (result >= 32) {
        // A host program picks its own window state; its first window is
        // iconified for it once shown.
        if (ProgramSettings.Minimized) ui::iconifyFirstWindow(exec::processId(result));
        return;
    }
    ui::beep();
    ui::messageBox(ui::MsgKind::Error, LoadStr(kStartFailed) + "\n\r\n\r" + LoadStr(kCheckDelphiPath), ui::mbOK);
}
