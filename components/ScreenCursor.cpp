// Apart from the other helpers: the command-line program uses those and
// loads no window system.
#include "components/Helpers.h"

#include "platform/ui/application.h"

void SetScreenCursor(ui::Cursor cursor)
{
    ui::setCursor(cursor);
}
