// The old layouts name Windows fonts that Linux lacks. Their nearest free
// metric matches stand in, so captions fit the controls they were sized for.
#pragma once

#include <QFont>

namespace fonts {

// Maps "MS Sans Serif", "System", "Arial", "Times New Roman", ... to the
// Liberation families. Call once after the application object exists.
void installSubstitutes();

// A font as the old layouts give it: family and height in pixels (a negative
// height is the character height, as the layouts store it).
QFont layoutFont(const char* family, int height, bool bold = false);

// `font` drawn just narrow enough for `text` to fit `width` pixels, by its
// horizontal stretch (down to half); unchanged when the text fits already.
// The stand-in fonts run a little wider than the ones the layouts were made for.
QFont fitToWidth(QFont font, const QString& text, int width);

} // namespace fonts
