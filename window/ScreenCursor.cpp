#include "window/ScreenCursor.h"

void SetScreenCursor(ui::Cursor cursor)
{
    ui::setCursor(cursor);
}
