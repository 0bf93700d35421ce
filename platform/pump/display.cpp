#include "platform/pump/display.h"

#include <cstdlib>
#include <initializer_list>

namespace ui {

bool displayAvailable()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(variable); value && *value) return true;
    return false;
}

} // namespace ui
