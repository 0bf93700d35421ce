// Whether a window can open at all, asked before the window system is loaded:
// without a display Qt would abort the program instead of saying why.
#pragma once

namespace ui {

// A display to open windows on: DISPLAY or WAYLAND_DISPLAY set, or a platform
// chosen by QT_QPA_PLATFORM (offscreen, for one).
bool displayAvailable();

} // namespace ui
