// The window program's main block: platform set-up, the application title,
// the main window, and the message loop until the main window has closed;
// also the report command, which draws.
#include "cli/CommandLine.h"
#include "platform/exec/exec.h"
#include "window/Frmmain.h"
#include "window/Report.h"
#include "platform/fonts/fonts.h"
#include "platform/ui/application.h"
#include "platform/widgets/QtSeam.h"
#include "resources/version.h"

#include <QTimer>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    exec::collectChildStatuses();
    cli::WindowOptions window;
    if (auto code = cli::run(std::vector<std::string>(argv + 1, argv + argc), window, WriteReportPdf)) return *code;
    cli::warnIgnoredDrives();

    ui::Application app(argc, argv);
    ui::QtSeam dialogs;
    ui::setStandardSeam(&dialogs);
    // The title of the program's task-list entry and of its icon.
    QCoreApplication::setApplicationName(PELBURY_TITLE);
    fonts::installSubstitutes();
    const bool classic = window.classicLook || TForm3D::classicLookRequested(app.arguments());
    TForm3D::setDefaultClassicLook(classic);
    if (classic) QApplication::setPalette(TForm3D::ClassicPalette());
    TMainForm form;
    form.show();
    // Once the window is up, as when the user opens the file from a menu.
    if (!window.file.empty()) QTimer::singleShot(0, &form, [&] { form.OpenOnStart(window.file); });
    // 0, or 128 + the signal that stopped a backup.
    return app.exec();
}
