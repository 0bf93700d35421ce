#include "window/Frmappen.h"

#include "window/Frmmain.h"
#include "window/Globals.h"
#include "core/helpers/Helpers.h"
#include "window/ScreenCursor.h"
#include "platform/dos/dos.h"
#include "platform/widgets/DialogParts.h"
#include "platform/fonts/fonts.h"
#include "platform/help/help.h"
#include "platform/ui/application.h"
#include "platform/widgets/FileCtrl.h"
#include "resources/strings.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// The help topic of this dialog.
constexpr unsigned long kHelpContext = 1;

} // namespace

TAppendForm::TAppendForm(TMainForm& main) : main_(main)
{
    setUpForm(*this, "AppendForm", "Append Files to List", fonts::layoutFont("MS Sans Serif", -11, true), {440, 251});
    const QFont plain = fonts::layoutFont("MS Sans Serif", -11);

    Bevel1 = bevel(this, "Bevel1", {8, 8, 317, 233});

    labCurDir = placed<QLabel>(this, "labCurDir", {20, 16, 110, 13});
    labCurDir->setFont(plain);
    Drive1 = placed<TDriveComboBox>(this, "Drive1", {20, 36, 157, 19});
    Drive1->setFont(plain);
    cboFilter = placed<TFilterComboBox>(this, "cboFilter", {188, 36, 125, 21});
    cboFilter->setFont(plain);
    Dir1 = placed<TDirectoryListBox>(this, "Dir1", {20, 64, 157, 162});
    Dir1->setFont(plain);
    Dir1->setItemHeight(16);
    File1 = placed<TFileListBox>(this, "File1", {188, 64, 125, 162});
    File1->setFont(plain);
    File1->setItemHeight(16);
    File1->setMultiSelect(true);
    File1->setShowGlyphs(true);

    Dir1->setDirLabel(labCurDir);
    Dir1->setFileList(File1);
    cboFilter->setFileList(File1);
    cboFilter->setFilter("All files (*.*)|*.*|.FRM Files|*.frm");
    ui::connectGuarded(Drive1, &TDriveComboBox::changed, this, [this] { Dir1->setDrive(Drive1->drive()); });
    ui::connectGuarded(Dir1, &TDirectoryListBox::changed, this, [this] { Drive1->setDrive(Dir1->drive()); });

    // The column of bitmap buttons at the dialog's right.
    const ButtonColumn buttons(this, 340, {85, 29});
    cmdOk = buttons.add("cmdOk", "OK", QStyle::SP_DialogOkButton, 36);
    cmdCancel = buttons.add("cmdCancel", "C&ancel", QStyle::SP_DialogCancelButton, 74);
    cmdSelectAll = buttons.add("cmdSelectAll", "&Select All", QStyle::SP_DialogYesButton, 112);
    cmdClearAll = buttons.add("cmdClearAll", "&Clear All", QStyle::SP_DialogNoButton, 150);
    cmdHelp = buttons.add("cmdHelp", "&Help", QStyle::SP_DialogHelpButton, 188);
    cmdOk->setDefault(true);
    ui::connectGuarded(cmdOk, &QPushButton::clicked, this, [this] { cmdOkClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui::connectGuarded(cmdSelectAll, &QPushButton::clicked, this, [this] { cmdSelectAllClick(); });
    ui::connectGuarded(cmdClearAll, &QPushButton::clicked, this, [this] { cmdClearAllClick(); });
    ui::connectGuarded(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelpClick(); });

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TAppendForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TAppendForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TAppendForm::FormShow()
{
    main_.SetProgress(LoadStr(1063));
    SetScreenCursor(ui::Cursor::Default);
}

void TAppendForm::FormClose()
{
    main_.SetProgress(LoadStr(1059));
}

void TAppendForm::cmdSelectAllClick()
{
    SetScreenCursor(ui::Cursor::HourGlass);
    for (int i = 0; i < File1->count(); ++i) File1->item(i)->setSelected(true);
    SetScreenCursor(ui::Cursor::Default);
}

void TAppendForm::cmdClearAllClick()
{
    SetScreenCursor(ui::Cursor::HourGlass);
    for (int i = 0; i < File1->count(); ++i) File1->item(i)->setSelected(false);
    SetScreenCursor(ui::Cursor::Default);
}

bool TAppendForm::IsInList(const std::string& path) const
{
    // The list is ordered by its folded text first, so every entry equal to
    // the path without regard to case sits at the first place not below it.
    const SortedStringList& list = main_.lstFiles->model().list();
    std::size_t low = 0, high = list.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (dos::compareFolded(list.at(mid), path) < 0) low = mid + 1;
        else high = mid;
    }
    return low < list.size() && dos::equalsNoCase(list.at(low), path);
}

void TAppendForm::cmdOkClick()
{
    bool any = false;
    for (int i = 0; i < File1->count() && !any; ++i) any = File1->item(i)->isSelected();
    if (any) SetScreenCursor(ui::Cursor::HourGlass);
    for (int i = 0; i < File1->count(); ++i) {
        if (!File1->item(i)->isSelected()) continue;
        ModifiedFlag = true;
        const std::string path = cut(dos::upper(File1->filePath(i)), 255);
        if (!IsInList(path)) main_.lstFiles->add(path);
    }
    SetScreenCursor(ui::Cursor::Default);
    accept();
}

void TAppendForm::cmdHelpClick()
{
    help::winHelp(ApplicationHelpFile, help::HelpContext, kHelpContext);
}
