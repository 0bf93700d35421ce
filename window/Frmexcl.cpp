#include "window/Frmexcl.h"

#include "window/Frmmain.h"
#include "window/Globals.h"
#include "core/helpers/Helpers.h"
#include "window/ScreenCursor.h"
#include "platform/fonts/fonts.h"
#include "platform/help/help.h"
#include "platform/ui/application.h"
#include "platform/widgets/DialogParts.h"
#include "resources/strings.h"
#include "core/settings/SettingsStore.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// The help topic of this dialog.
constexpr unsigned long kHelpContext = 19;

} // namespace

TFormExclude::TFormExclude(TMainForm& main) : main_(main)
{
    setUpForm(*this, "FormExclude", "Exclude Files from Backup", fonts::layoutFont("MS Sans Serif", -11, true),
              {305, 191});
    const QFont plain = fonts::layoutFont("MS Sans Serif", -11);

    Bevel1 = bevel(this, "Bevel1", {8, 8, 197, 173});

    Label1 = captioned<QLabel>(this, "Label1", "&Exclude Mask: (Example: .pas)", {16, 16, 175, 13});

    const char* names[] = {"txtMask1", "txtMask2", "txtMask3", "txtMask4", "txtMask5"};
    QLineEdit** targets[] = {&txtMask1, &txtMask2, &txtMask3, &txtMask4, &txtMask5};
    for (int i = 0; i < 5; ++i) {
        auto* e = new QLineEdit(this);
        e->setObjectName(names[i]);
        e->setFont(plain);
        e->setMaxLength(4);
        e->setGeometry(16, 36 + 28 * i, 181, 20);
        e->setFixedHeight(20);
        *targets[i] = e;
    }
    Label1->setBuddy(txtMask1);

    // The column of bitmap buttons at the dialog's right.
    const ButtonColumn buttons(this, 216, {77, 27});
    cmdOk = buttons.add("cmdOk", "OK", QStyle::SP_DialogOkButton, 28);
    CancelBtn = buttons.add("CancelBtn", "Cancel", QStyle::SP_DialogCancelButton, 80);
    HelpBtn = buttons.add("HelpBtn", "&Help", QStyle::SP_DialogHelpButton, 136);
    cmdOk->setDefault(true);
    ui::connectGuarded(cmdOk, &QPushButton::clicked, this, [this] { cmdOkClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    ui::connectGuarded(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

void TFormExclude::FormCreate()
{
    const auto edits = fields();
    for (std::size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(QString::fromStdString(ProgramSettings.Masks[i].str()));
}

void TFormExclude::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFormExclude::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TFormExclude::FormShow()
{
    txtMask1->setFocus();
    main_.SetProgress(LoadStr(1065));
    SetScreenCursor(ui::Cursor::Default);
}

void TFormExclude::FormClose()
{
    main_.SetProgress(LoadStr(1059));
}

void TFormExclude::cmdOkClick()
{
    std::array<std::string, 5> masks;
    const auto edits = fields();
    for (std::size_t i = 0; i < edits.size(); ++i) masks[i] = edits[i]->text().toStdString();
    // The dialog closes even when the settings file refuses the masks; the
    // error then reaches the standard error box.
    try {
        SaveExclusionMasks(masks);
    } catch (...) {
        accept();
        throw;
    }
    accept();
}

void TFormExclude::HelpBtnClick()
{
    help::winHelp(ApplicationHelpFile, help::HelpContext, kHelpContext);
}
