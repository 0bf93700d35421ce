#include "platform/fonts/fonts.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace fonts {

void installSubstitutes()
{
    // Liberation Sans is metric-compatible with Arial and within a few percent
    // of MS Sans Serif; DejaVu Sans, the usual fallback, is about 20% wider.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), QStringList() << QStringLiteral("Liberation Sans") << QStringLiteral("Arimo") << QStringLiteral("Arial"));
    QFont::insertSubstitutions(QStringLiteral("System"), QStringList() << QStringLiteral("Liberation Sans") << QStringLiteral("Arimo") << QStringLiteral("Arial"));
    QFont::insertSubstitutions(QStringLiteral("Arial"), QStringList() << QStringLiteral("Liberation Sans") << QStringLiteral("Arimo"));
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"), QStringList() << QStringLiteral("Liberation Serif") << QStringLiteral("Tinos"));
    QFont::insertSubstitutions(QStringLiteral("Courier New"), QStringList() << QStringLiteral("Liberation Mono") << QStringLiteral("Cousine"));
}

QFont layoutFont(const char* family, int height, bool bold)
{
    QFont f(QString::fromLatin1(family));
    // The character height (negative layout heights) maps to the pixel size;
    // a positive height includes the internal leading, about a fifth of it.
    const int px = height < 0 ? -height : (height * 4 + 2) / 5;
    f.setPixelSize(px > 0 ? px : 11);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferDefault);
    return f;
}

QFont fitToWidth(QFont font, const QString& text, int width)
{
    font.setStretch(QFont::Unstretched);
    const int natural = QFontMetrics(font).horizontalAdvance(text);
    if (natural <= width || natural <= 0) return font;
    for (int stretch = std::max(50, 100 * width / natural); stretch >= 50; --stretch) {
        font.setStretch(stretch);
        if (QFontMetrics(font).horizontalAdvance(text) <= width) break;
    }
    return font;
}

} // namespace fonts
