#include "window/Frmzip.h"

#include "platform/fonts/fonts.h"
#include "platform/widgets/DialogParts.h"

#include <QLabel>

TFormZipping* FormZipping = nullptr;

TFormZipping::TFormZipping(QWidget* window) : QDialog(window)
{
    setObjectName("FormZipping");
    setWindowTitle(".ZIP Files");
    setWindowFlags(kNoticeFlags);
    setFont(fonts::layoutFont("System", -13));
    setFixedSize(251, 59);
    move(234, 220);

    Label1 = new QLabel("Zipping Files in Backup List  Please stand by...", this);
    Label1->setObjectName("Label1");
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setGeometry(20, 12, 210, 45);
    FormZipping = this;
}

TFormZipping::~TFormZipping()
{
    if (FormZipping == this) FormZipping = nullptr;
}
