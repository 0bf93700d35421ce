// Pieces every dialog of the old layouts is made of.
#pragma once

#include <QFrame>
#include <QPushButton>
#include <QRect>
#include <QStyle>

// A fixed-size dialog with a caption and a system menu that can close it.
inline constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                                                | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
// A notice or status window: a caption only, nothing that closes it.
inline constexpr Qt::WindowFlags kNoticeFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

// The bitmap button: a push button with a picture that is never the default
// button by accident.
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

// The lowered bevel that frames a dialog's controls.
inline QFrame* bevel(QWidget* parent, const char* name, QRect place)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameStyle(QFrame::Box | QFrame::Sunken);
    f->setGeometry(place);
    return f;
}
