#include "platform/pump/pump.h"

#include <QCoreApplication>

#include <functional>
#include <utility>

namespace ui {

namespace {

std::function<void()> pumpHook;
bool inPump = false;

} // namespace

void processMessages()
{
    if (inPump || !pumpHook) {
        QCoreApplication::processEvents();
        return;
    }
    inPump = true;
    struct Reset {
        ~Reset() { inPump = false; }
    } reset;
    pumpHook();
    QCoreApplication::processEvents();
}

void setPumpHook(std::function<void()> hook)
{
    pumpHook = std::move(hook);
}

} // namespace ui
