#include "app/Frmpstat.h"

#include "platform/fonts/fonts.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

TfrmPStatus::TfrmPStatus(QWidget* owner) : QDialog(owner)
{
    setObjectName("frmPStatus");
    setWindowTitle("Print Status");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(fonts::layoutFont("MS Sans Serif", -11, true));
    setFixedSize(282, 62);

    Label1 = new QLabel("Printing current backup list, Please stand by...", this);
    Label1->setObjectName("Label1");
    Label1->setTextFormat(Qt::PlainText);
    Label1->setGeometry(10, 21, 264, 13);

    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }
}
