// The message pump, apart from the application object: code that runs with
// or without a window (the launcher's wait, the command line) pumps
// through it. Qt Core alone.
#pragma once

#include <functional>

namespace ui {

// Processes the pending messages of the application, if there is one.
void processMessages();
// Tests: `hook` runs at the start of every processMessages() that is not
// nested in another, e.g. to press a Cancel button; an empty function removes it.
void setPumpHook(std::function<void()> hook);

} // namespace ui
