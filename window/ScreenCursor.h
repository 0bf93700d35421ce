// The screen cursor of the whole application, as a long operation sets it.
#pragma once

#include "platform/ui/application.h"

// Makes `cursor` the one shown over every window of the application: the
// hourglass while a long operation runs, the default when it is done.
void SetScreenCursor(ui::Cursor cursor);
