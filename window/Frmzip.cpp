#include "window/Frmzip.h"

#include "platform/fonts/fonts.h"
#include "platform/widgets/DialogParts.h"

#include <QLabel>

TFormZipping* FormZipping = nullptr;

TFormZipping::TFormZipping(QWidget* window) : QDialog(window)
{
    setUpForm(*this, "FormZipping", ".ZIP Files", fonts::layoutFont("System", -13), {251, 59}, kNoticeFlags);
    move(234, 220);

    Label1 = captioned<QLabel>(this, "Label1", "Zipping Files in Backup List  Please stand by...", {20, 12, 210, 45});
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    FormZipping = this;
}

TFormZipping::~TFormZipping()
{
    if (FormZipping == this) FormZipping = nullptr;
}
