#include "window/Frmbrows.h"

#include "core/helpers/Helpers.h"
#include "window/ScreenCursor.h"
#include "platform/fonts/fonts.h"
#include "platform/ui/application.h"
#include "platform/widgets/FileCtrl.h"
#include "window/Frmsetti.h"
#include "platform/widgets/DialogParts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

TBrowseDlg* BrowseDlg = nullptr;

TBrowseDlg::TBrowseDlg()
{
    BrowseDlg = this;
    setObjectName("BrowseDlg");
    setWindowTitle("Browse for Target Directory");
    // Only the system-menu box in the title bar.
    setWindowFlags(kDialogFlags);
    setFont(fonts::layoutFont("MS Sans Serif", -11, true));
    setFixedSize(337, 235);

    labCurDir = new QLabel(this);
    labCurDir->setObjectName("labCurDir");
    labCurDir->setGeometry(12, 12, 312, 13);
    Drive1 = new TDriveComboBox(this);
    Drive1->setObjectName("Drive1");
    Drive1->setGeometry(12, 36, 208, 19);
    Dir1 = new TDirectoryListBox(this);
    Dir1->setObjectName("Dir1");
    Dir1->setGeometry(12, 64, 208, 157);
    Dir1->setDirLabel(labCurDir);

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cmdOK->setGeometry(236, 35, 89, 29);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    cmdCancel->setGeometry(236, 75, 89, 29);
    cmdCancel->setAutoDefault(false);

    ui::connectGuarded(Drive1, &TDriveComboBox::changed, this, [this] { Drive1Change(); });
    ui::connectGuarded(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });
    ui::connectGuarded(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
}

TBrowseDlg::~TBrowseDlg()
{
    if (BrowseDlg == this) BrowseDlg = nullptr;
}

void TBrowseDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TBrowseDlg::FormShow()
{
    SetScreenCursor(ui::Cursor::Default);
}

void TBrowseDlg::Drive1Change()
{
    Dir1->setDrive(Drive1->drive());
}

void TBrowseDlg::cmdOKClick()
{
    if (FormSettings) FormSettings->txtDefDir->setText(QString::fromStdString(Dir1->directory()));
    accept();
}

void TBrowseDlg::cmdCancelClick()
{
    reject();
}
