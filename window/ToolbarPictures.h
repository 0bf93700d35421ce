// The pictures of the toolbar's speed buttons and the window icon, drawn in
// code so they scale and need no image files.
#pragma once

#include <QIcon>

enum class Picture { New, Open, Save, Start, Delphi, Append, Delete, Print, Help };

// A two-state picture: the normal glyph, and a greyed one for the disabled state.
QIcon toolbarPicture(Picture p);
QIcon programIcon();
