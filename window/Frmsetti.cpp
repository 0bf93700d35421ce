#include "window/Frmsetti.h"

#include "window/StatusLine.h"
#include "core/helpers/Helpers.h"
#include "window/ScreenCursor.h"
#include "platform/dos/dos.h"
#include "platform/fonts/fonts.h"
#include "platform/ui/application.h"
#include "resources/strings.h"
#include "window/Frmbrows.h"
#include "window/HelpCommands.h"
#include "core/settings/SettingsStore.h"
#include "platform/widgets/DialogParts.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <memory>

TFormSettings* FormSettings = nullptr;

namespace {

constexpr int kChangeSettings = 1066;   // " Change Program Settings"
constexpr int kReady = 1059;

QLabel* label(QWidget* page, const char* name, const char* caption, QPoint place)
{
    auto* l = new QLabel(QString::fromLatin1(caption), page);
    l->setObjectName(name);
    l->move(place);
    l->adjustSize();
    return l;
}

// A path field: letters turn into capitals however the text arrives.
QLineEdit* pathField(QWidget* page, const char* name, QRect place)
{
    auto* e = new QLineEdit(page);
    e->setObjectName(name);
    e->setGeometry(place);
    e->setFixedHeight(place.height());
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString& text) {
        const std::string raw = text.toStdString();
        const std::string upper = dos::upper(raw);
        if (upper == raw) return;
        const int cursor = e->cursorPosition();
        e->setText(QString::fromStdString(upper));
        e->setCursorPosition(cursor);
    });
    return e;
}

QPushButton* pushButton(QWidget* parent, const char* name, const char* caption, QRect place)
{
    auto* b = captioned<QPushButton>(parent, name, caption, place);
    b->setAutoDefault(false);
    return b;
}

constexpr auto checkBox = captioned<QCheckBox>;
constexpr auto optionButton = captioned<QRadioButton>;
constexpr auto groupBox = captioned<QGroupBox>;

// The stand-in fonts run wider than the old ones: a label ends clear of the
// Browse... button laid out beside it, drawn a little narrower where needed.
void fitBeside(QLabel* caption, const QPushButton* button)
{
    caption->setFont(fonts::fitToWidth(caption->font(), caption->text(), button->x() - 4 - caption->x()));
    caption->adjustSize();
}

QWidget* page(QTabWidget* notebook, const char* title)
{
    auto* p = new QWidget;
    p->setObjectName(title);
    notebook->addTab(p, QString::fromLatin1(title));
    return p;
}

} // namespace

TFormSettings::TFormSettings(StatusLine& status, std::function<void(bool)> includeMark)
    : status_(status), includeMark_(std::move(includeMark))
{
    FormSettings = this;
    setUpForm(*this, "FormSettings", "Pelbury Settings", fonts::layoutFont("MS Sans Serif", -11), {427, 205});

    TabbedNotebook1 = placed<QTabWidget>(this, "TabbedNotebook1", {0, 0, 427, 205});
    TabbedNotebook1->setFont(fonts::layoutFont("MS Sans Serif", -11, true));
    TabbedNotebook1->tabBar()->setFont(fonts::layoutFont("MS Sans Serif", -12));

    QWidget* backup = page(TabbedNotebook1, "Backup Options");
    Bevel1 = bevel(backup, "Bevel1", {12, 12, 309, 149});
    Label1 = label(backup, "Label1", "Default Project Directory:", {24, 24});
    txtDefDir = pathField(backup, "txtDefDir", {24, 48, 285, 20});
    Label1->setBuddy(txtDefDir);
    cmdBrowse = pushButton(backup, "cmdBrowse", "&Browse...", {147, 20, 89, 21});
    fitBeside(Label1, cmdBrowse);
    Bevel2 = bevel(backup, "Bevel2", {24, 76, 285, 73}, QFrame::Raised);
    chkMakFile = checkBox(backup, "chkMakFile", "Include .DPR File", {40, 88, 125, 20});
    chkAlwaysOverwrite = checkBox(backup, "chkAlwaysOverwrite", "Always Overwrite", {176, 88, 121, 20});
    chkAlwaysZip = checkBox(backup, "chkAlwaysZip", "Always .ZIP Files", {40, 116, 121, 20});
    chkZipMinimized = checkBox(backup, "chkZipMinimized", "Run .ZIP Minimized", {176, 116, 122, 20});

    QWidget* zip = page(TabbedNotebook1, "Zip Options");
    Bevel3 = bevel(zip, "Bevel3", {12, 12, 309, 149});
    RadioGroup1 = groupBox(zip, "RadioGroup1", "&Compression Method", {24, 24, 285, 121});
    btnMax = optionButton(zip, "btnMax", "Maximum - Slowest Speed", {86, 53, 173, 20});
    btnImplode = optionButton(zip, "btnImplode", "Implode - Medium Speed", {86, 81, 177, 20});
    btnShrink = optionButton(zip, "btnShrink", "Shrink - Fastest Speed", {86, 109, 181, 20});

    QWidget* delphi = page(TabbedNotebook1, "Delphi Options");
    Bevel4 = bevel(delphi, "Bevel4", {12, 12, 309, 149});
    Label2 = label(delphi, "Label2", "Delphi Program Directory:", {24, 24});
    txtVBDirectory = pathField(delphi, "txtVBDirectory", {24, 48, 285, 20});
    Label2->setBuddy(txtVBDirectory);
    Button1 = pushButton(delphi, "Button1", "&Browse...", {150, 20, 89, 21});
    fitBeside(Label2, Button1);
    GroupBox1 = groupBox(delphi, "GroupBox1", "Run Method:", {23, 76, 286, 53});
    optCurrentProj = optionButton(GroupBox1, "optCurrentProj", "Current Project", {28, 20, 113, 20});
    optNewProj = optionButton(GroupBox1, "optNewProj", "New Project", {176, 20, 97, 20});
    chkVBMinimized = checkBox(delphi, "chkVBMinimized", "Run Minimized", {24, 132, 113, 20});

    QWidget* contents = page(TabbedNotebook1, "Backup Contents");
    Bevel5 = bevel(contents, "Bevel5", {12, 12, 309, 149});
    GroupBox2 = groupBox(contents, "GroupBox2", "What a Backup Holds:", {24, 18, 285, 137});
    chkComplete = checkBox(GroupBox2, "chkComplete", "Every File the Compiler Reads", {16, 20, 253, 20});
    chkKeepFolders = checkBox(GroupBox2, "chkKeepFolders", "Keep Folders and Letter Case", {16, 42, 253, 20});
    chkKeepDates = checkBox(GroupBox2, "chkKeepDates", "Keep File Dates", {16, 64, 253, 20});
    chkDatedBackups = checkBox(GroupBox2, "chkDatedBackups", "Dated Backups", {16, 86, 121, 20});
    labKeepBackups = label(GroupBox2, "labKeepBackups", "&Keep Newest:", {144, 89});
    txtKeepBackups = placed<QLineEdit>(GroupBox2, "txtKeepBackups", {228, 86, 41, 20});
    txtKeepBackups->setMaxLength(4);
    txtKeepBackups->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), txtKeepBackups));
    txtKeepBackups->setFixedHeight(20);
    labKeepBackups->setBuddy(txtKeepBackups);
    chkUpdateOnly = checkBox(GroupBox2, "chkUpdateOnly", "Copy Only What Changed", {16, 108, 253, 20});

    const ButtonColumn buttons(this, 336, {77, 27});
    OKBtn = buttons.add("OKBtn", "OK", QStyle::SP_DialogOkButton, 50);
    CancelBtn = buttons.add("CancelBtn", "Cancel", QStyle::SP_DialogCancelButton, 98);
    HelpBtn = buttons.add("HelpBtn", "&Help", QStyle::SP_DialogHelpButton, 146);
    OKBtn->setDefault(true);
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn}) b->raise();
    TabbedNotebook1->setCurrentIndex(0);

    VBOpenDialog.title = "Browse for VB...";
    VBOpenDialog.filter = "Program Files (*.exe)|*.exe";
    // Programs here rarely end in .exe: the list also shows executable files.
    VBOpenDialog.options = ui::ofHideReadOnly | ui::ofPathMustExist | ui::ofFileMustExist | ui::ofShowExecutables;

    ui::connectGuarded(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowseClick(); });
    ui::connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    ui::connectGuarded(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    ui::connectGuarded(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

    FormCreate();
}

TFormSettings::~TFormSettings()
{
    if (FormSettings == this) FormSettings = nullptr;
}

void TFormSettings::FormCreate()
{
    txtDefDir->setText(QString::fromStdString(ProgramSettings.DefPath.str()));
    txtVBDirectory->setText(QString::fromStdString(ProgramSettings.DelphiPath.str()));
    chkVBMinimized->setChecked(ProgramSettings.Minimized);
    if (ProgramSettings.Run == "New") optNewProj->setChecked(true);
    else optCurrentProj->setChecked(true);
    chkZipMinimized->setChecked(ProgramSettings.ZipMinimized);
    chkComplete->setChecked(ProgramSettings.Complete);
    chkKeepFolders->setChecked(ProgramSettings.KeepFolders);
    chkKeepDates->setChecked(ProgramSettings.KeepDates);
    chkDatedBackups->setChecked(ProgramSettings.DatedBackups);
    txtKeepBackups->setText(QString::number(ProgramSettings.KeepBackups));
    chkUpdateOnly->setChecked(ProgramSettings.UpdateOnly);

    const PreferencesFromFile stored = ReadPreferences(includeMark_);
    chkMakFile->setChecked(stored.IncMak);
    chkAlwaysOverwrite->setChecked(stored.Overwrite);
    chkAlwaysZip->setChecked(stored.ZipFiles);
    switch (stored.Compression) {
    case CompressionMethod::Implode: btnImplode->setChecked(true); break;
    case CompressionMethod::Maximum: btnMax->setChecked(true); break;
    case CompressionMethod::Shrink: btnShrink->setChecked(true); break;
    case CompressionMethod::None: break;
    }
}

void TFormSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFormSettings::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TFormSettings::FormShow()
{
    status_.SetProgress(LoadStr(kChangeSettings));
    SetScreenCursor(ui::Cursor::Default);
}

void TFormSettings::FormClose()
{
    status_.SetProgress(LoadStr(kReady));
}

void TFormSettings::cmdBrowseClick()
{
    SetScreenCursor(ui::Cursor::HourGlass);
    std::unique_ptr<TBrowseDlg> browser;
    try {
        browser = std::make_unique<TBrowseDlg>();
    } catch (...) {
        SetScreenCursor(ui::Cursor::Default);
        throw;
    }
    ui::seam().showModal(*browser);
}

void TFormSettings::Button1Click()
{
    std::vector<std::string> files;
    if (ui::seam().openDialog(VBOpenDialog, files))
        txtVBDirectory->setText(QString::fromStdString(files.front()));
}

void TFormSettings::OKBtnClick()
{
    PreferencesControls c;
    c.DefDir = txtDefDir->text().toStdString();
    c.MakFile = chkMakFile->isChecked();
    c.ZipMinimized = chkZipMinimized->isChecked();
    c.AlwaysOverwrite = chkAlwaysOverwrite->isChecked();
    c.AlwaysZip = chkAlwaysZip->isChecked();
    if (btnMax->isChecked()) c.Compression = CompressionMethod::Maximum;
    if (btnImplode->isChecked()) c.Compression = CompressionMethod::Implode;
    if (btnShrink->isChecked()) c.Compression = CompressionMethod::Shrink;
    c.VBDirectory = txtVBDirectory->text().toStdString();
    c.NewProj = optNewProj->isChecked();
    c.VBMinimized = chkVBMinimized->isChecked();
    c.Complete = chkComplete->isChecked();
    c.KeepFolders = chkKeepFolders->isChecked();
    c.KeepDates = chkKeepDates->isChecked();
    c.DatedBackups = chkDatedBackups->isChecked();
    c.KeepBackups = KeepBackupsOf(txtKeepBackups->text().toStdString());
    c.UpdateOnly = chkUpdateOnly->isChecked();
    // The dialog closes even when the settings file refuses a key; the error
    // then reaches the standard error box.
    try {
        SavePreferences(c, includeMark_);
    } catch (...) {
        accept();
        throw;
    }
    accept();
}

void TFormSettings::HelpBtnClick()
{
    const bool contents = TabbedNotebook1->currentWidget()->objectName() == "Backup Contents";
    ShowHelpTopic(contents ? hcBackupContents : hcPreferences);
}
