// The bitmap button of the old dialogs: a push button with a picture that is
// never the default button by accident.
#pragma once

#include <QPushButton>
#include <QRect>
#include <QStyle>

inline QPushButton* bitButton(QWidget* parent, const char* name, const char* caption,
                              QStyle::StandardPixmap picture, QRect place)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(picture));
    b->setAutoDefault(false);
    b->setGeometry(place);
    return b;
}
