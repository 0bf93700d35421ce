// Starting another program minimised: its first window is iconified once it
// is on screen, where the window system lets one program ask that for the
// window of another (X11: the window manager iconifies on request).
#pragma once

#include <chrono>
#include <sys/types.h>

class QObject;

namespace ui {

// Watches, from the event loop, for the first mapped top-level window of
// process `pid` (its _NET_WM_PID) and asks the window manager to iconify it,
// once. The watch ends by itself after that or after `limit`; it is returned
// so callers can see it end (destroyed). nullptr where there is no X display
// to watch: the program then starts in whatever state it chooses.
QObject* iconifyFirstWindow(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(30));

} // namespace ui
