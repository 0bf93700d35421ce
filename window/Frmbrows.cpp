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
    // Only the system-menu box in the title bar.
    setUpForm(*this, "BrowseDlg", "Browse for Target Directory", fonts::layoutFont("MS Sans Serif", -11, true),
              {337, 235});

    labCurDir = placed<QLabel>(this, "labCurDir", {12, 12, 312, 13});
    Drive1 = placed<TDriveComboBox>(this, "Drive1", {12, 36, 208, 19});
    Dir1 = placed<TDirectoryListBox>(this, "Dir1", {12, 64, 208, 157});
    Dir1->setDirLabel(labCurDir);

    const ButtonColumn buttons(this, 236, {89, 29});
    cmdOK = buttons.add("cmdOK", "OK", QStyle::SP_DialogOkButton, 35);
    cmdOK->setAutoDefault(true);
    cmdOK->setDefault(true);
    cmdCancel = buttons.add("cmdCancel", "Cancel", QStyle::SP_DialogCancelButton, 75);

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
