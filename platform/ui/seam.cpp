/*
 * Keeps two borrowed pointers and lets the installed seam win over the standard one. With neither
 * set, seam() throws, so one must be in place before the first message box or beep, and must
 * outlive its use.
 */
#include "platform/ui/seam.h"

#include <QApplication>

#include <stdexcept>

namespace ui {

namespace {

ModalSeam* installed = nullptr;
ModalSeam* standard = nullptr;

} // namespace

void ModalSeam::beep()
{
    QApplication::beep();
}

ModalSeam& seam()
{
    if (installed) return *installed;
    if (standard) return *standard;
    throw std::logic_error("no dialogs: the program sets its standard seam when it starts");
}

void setStandardSeam(ModalSeam* s)
{
    standard = s;
}

void setSeam(ModalSeam* s)
{
    installed = s;
}

Button messageBox(MsgKind kind, const std::string& text, Buttons buttons, bool beepFirst)
{
    // Goes through the seam as well, so a scripted one sees the beep before the question.
    if (beepFirst) beep();
    return seam().messageBox(kind, text, buttons);
}

void beep()
{
    seam().beep();
}

} // namespace ui
