// pelbury-help: the help viewer that ships beside pelbury.
//
//   pelbury-help [--contents | --context N | --search[=WORD] | --help-on-help | --quit] [HELPFILE]
//
// One viewer runs per user session. A start that finds one running hands its
// request to it and ends; --quit closes the running viewer and starts none.
// HELPFILE defaults to PELBURY.HLP beside the program; its format is described
// in platform/help/helpfile.h.
#include "platform/help/help.h"
#include "platform/help/viewer.h"
#include "resources/version.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "Usage: pelbury-help [--contents | --context N | --search[=WORD] | --help-on-help | --quit] [HELPFILE]\n"
    "Shows Pelbury's help. HELPFILE defaults to PELBURY.HLP beside the program.\n";

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::puts("pelbury-help (" PELBURY_TITLE ")");
            return 0;
        }
    }
    help::Request request;
    std::string error;
    if (!help::parseArguments(args, request, error)) {
        std::fprintf(stderr, "pelbury-help: %s\n%s", error.c_str(), kUsage);
        return 2;
    }

    if (help::sendToRunningViewer(request)) return 0;
    if (request.command == help::HelpQuit) return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName("pelbury-help");
    help::Viewer viewer;
    if (!viewer.listen()) {
        // Another viewer came up meanwhile: it takes the request.
        if (help::sendToRunningViewer(request)) return 0;
        std::fprintf(stderr, "pelbury-help: cannot open the request server %s; later requests start another viewer\n",
                     help::serverName().c_str());
    }
    QObject::connect(&viewer, &help::Viewer::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    viewer.handle(request);
    return app.exec();
}
