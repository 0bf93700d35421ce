#include "platform/ui/seam.h"

#include "platform/widgets/QtSeam.h"

#include <QApplication>

namespace ui {

namespace {

ModalSeam* installed = nullptr;

} // namespace

void ModalSeam::beep()
{
    QApplication::beep();
}

ModalSeam& seam()
{
    static QtSeam qtSeam;
    return installed ? *installed : qtSeam;
}

void setSeam(ModalSeam* s)
{
    installed = s;
}

Button messageBox(MsgKind kind, const std::string& text, Buttons buttons, bool beepFirst)
{
    if (beepFirst) beep();
    return seam().messageBox(kind, text, buttons);
}

void beep()
{
    seam().beep();
}

} // namespace ui
