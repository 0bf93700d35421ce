// Pieces every dialog of the old layouts is made of.
#pragma once

#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyle>

// A fixed-size dialog with a caption and a system menu that can close it.
inline constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                                                | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
// A notice or status window: a caption only, nothing that closes it.
inline constexpr Qt::WindowFlags kNoticeFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

// What every form of the layouts sets first: its name, the kind of window,
// its font (which its controls take unless they set their own) and its
// fixed client size.
inline void setUpForm(QDialog& form, const char* name, const QFont& font, QSize size, Qt::WindowFlags flags = kDialogFlags)
{
    form.setObjectName(name);
    form.setWindowFlags(flags);
    form.setFont(font);
    form.setFixedSize(size);
}
// The same with its caption.
inline void setUpForm(QDialog& form, const char* name, const QString& caption, const QFont& font, QSize size,
                      Qt::WindowFlags flags = kDialogFlags)
{
    form.setWindowTitle(caption);
    setUpForm(form, name, font, size, flags);
}

// A control of the layout, named and placed.
template <typename Control>
Control* placed(QWidget* parent, const char* name, QRect place)
{
    auto* c = new Control(parent);
    c->setObjectName(name);
    c->setGeometry(place);
    return c;
}
// One that shows a caption: a label, check box, option button, group box
// or push button.
template <typename Control>
Control* captioned(QWidget* parent, const char* name, const QString& caption, QRect place)
{
    auto* c = new Control(caption, parent);
    c->setObjectName(name);
    c->setGeometry(place);
    return c;
}

// The bitmap button: a push button with a picture that is never the default
// button by accident.
inline QPushButton* bitButton(QWidget* parent, const char* name, const char* caption,
                              QStyle::StandardPixmap picture, QRect place)
{
    auto* b = captioned<QPushButton>(parent, name, QString::fromLatin1(caption), place);
    b->setIcon(parent->style()->standardIcon(picture));
    b->setAutoDefault(false);
    return b;
}

// A column of bitmap buttons of one size, at one left edge.
class ButtonColumn {
public:
    ButtonColumn(QWidget* parent, int left, QSize size) : parent_(parent), left_(left), size_(size) {}
    QPushButton* add(const char* name, const char* caption, QStyle::StandardPixmap picture, int top) const
    {
        return bitButton(parent_, name, caption, picture, {QPoint(left_, top), size_});
    }

private:
    QWidget* parent_;
    int left_;
    QSize size_;
};

// The bevel that frames a dialog's controls, lowered unless raised.
inline QFrame* bevel(QWidget* parent, const char* name, QRect place, QFrame::Shadow shadow = QFrame::Sunken)
{
    auto* f = placed<QFrame>(parent, name, place);
    f->setFrameStyle(QFrame::Box | shadow);
    return f;
}
