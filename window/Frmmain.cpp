#include "window/Frmmain.h"

#include "window/Globals.h"
#include "core/project/ListLoader.h"
#include "window/Report.h"
#include "window/ToolbarPictures.h"
#include "window/Frmback.h"
#include "core/helpers/Helpers.h"
#include "window/ScreenCursor.h"
#include "platform/fonts/fonts.h"
#include "platform/help/help.h"
#include "platform/ui/application.h"
#include "platform/ui/hints.h"
#include "resources/strings.h"
#include "window/Aboutdlg.h"
#include "window/Frmsetti.h"
#include "window/HelpCommands.h"
#include "window/IdeLaunch.h"
#include "core/settings/SettingsStore.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <memory>

TMainForm* MainForm = nullptr;

namespace {

// Room kept between a status panel's bevel and its text.
constexpr int kPanelPadding = 2;

// The old list box drew every item 13 pixels high.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
    }
};

QFrame* panel(QWidget* parent, const char* name, QFrame::Shadow shadow)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameStyle(QFrame::Panel | shadow);
    f->setLineWidth(1);
    return f;
}

QLineEdit* readOnlyField(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFrame(false);
    e->setFocusPolicy(Qt::NoFocus);
    e->setTextMargins(0, 0, 0, 0);
    e->setContentsMargins(0, 0, 0, 0);
    e->setStyleSheet("QLineEdit { background: #c0c0c0; border: none; padding: 0px; }");
    return e;
}

QLabel* statusPanel(QWidget* parent, const char* name, Qt::Alignment align)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

TListBox::TListBox(QWidget* parent) : QListView(parent), model_(this)
{
    setModel(&model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) return event->accept();
    QListView::mousePressEvent(event);
}

void TListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) return event->accept();
    QListView::mouseReleaseEvent(event);
}

bool TListBox::isSelected(std::size_t i) const
{
    return selectionModel()->isSelected(model_.index(static_cast<int>(i)));
}

void TListBox::setSelected(std::size_t i, bool selected)
{
    selectionModel()->select(model_.index(static_cast<int>(i)),
                             selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

TMainForm::TMainForm(QWidget* parent) : TForm3D(parent)
{
    setObjectName("MainForm");
    MainForm = this;
    setFont(fonts::layoutFont("MS Sans Serif", -11));
    setWindowIcon(programIcon());
    buildMenus();
    buildPanels();
    buildToolbar();
    setClientSize(469, 332);
    FormCreate();
    setUpListCommands();
    setUpSettingsCommands();
    ui::connectGuarded(mnuStartBackup, &QAction::triggered, this, [this] { mnuStartBackupClick(); });
    ui::connectGuarded(btnStart, &QToolButton::clicked, this, [this] { mnuStartBackupClick(); });
    ui::connectGuarded(mnuPrint, &QAction::triggered, this, [this] { mnuPrintClick(); });
    ui::connectGuarded(mnuCheck, &QAction::triggered, this, [this] { mnuCheckClick(); });
    ui::connectGuarded(mnuVerify, &QAction::triggered, this, [this] { mnuVerifyClick(); });
    ui::connectGuarded(mnuRestore, &QAction::triggered, this, [this] { mnuRestoreClick(); });
    ui::connectGuarded(btnPrint, &QToolButton::clicked, this, [this] { mnuPrintClick(); });
    if (QScreen* screen = this->screen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }
}

QAction* TMainForm::addItem(QMenu* menu, const char* name, const char* caption,
                            const char* shortcut, const char* hint)
{
    auto* a = menu->addAction(QString::fromLatin1(caption));
    a->setObjectName(name);
    if (shortcut) {
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        // Short-cuts work anywhere in the window, but never for a disabled item.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    ui::setHint(a, hint);
    return a;
}

void TMainForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);

    mnuBackup = bar->addMenu("&Backup");
    mnuBackup->setObjectName("mnuBackup");
    ui::setHint(mnuBackup->menuAction(), "Backup Functions");
    mnuNew = addItem(mnuBackup, "mnuNew", "&New Backup...", nullptr, "Create a new backup");
    mnuOpen = addItem(mnuBackup, "mnuOpen", "&Open Backup Set...", "Ctrl+O", "Open a backup set");
    mnuSave = addItem(mnuBackup, "mnuSave", "&Save Backup Set...", "Ctrl+S", "Save current backup as a set");
    mnuBackup->addSeparator()->setObjectName("N1");
    mnuStartBackup = addItem(mnuBackup, "mnuStartBackup", "Start &Backup...", "Ctrl+B", "Start Backup");
    mnuPrint = addItem(mnuBackup, "mnuPrint", "&Print", nullptr, "Print the current backup list");
    mnuCheck = addItem(mnuBackup, "mnuCheck", "Chec&k Backup List", nullptr,
                       "List the files the compiler reads that the backup list lacks");
    mnuVerify = addItem(mnuBackup, "mnuVerify", "&Verify Backup...", nullptr,
                        "Compare a backup with the files of the list");
    mnuRestore = addItem(mnuBackup, "mnuRestore", "&Restore Backup...", nullptr,
                         "Write the files of a backup back to their places or to a directory");
    mnuBackup->addSeparator()->setObjectName("N2");
    mnuExit = addItem(mnuBackup, "mnuExit", "E&xit", "Ctrl+X", "Exit Pelbury");

    mnuEdit = bar->addMenu("&Edit");
    mnuEdit->setObjectName("mnuEdit");
    ui::setHint(mnuEdit->menuAction(), "Edit Functions");
    mnuRevert = addItem(mnuEdit, "mnuRevert", "&Revert to .DPR file", "Ctrl+R", "Re-read project .DPR file");
    mnuEdit->addSeparator()->setObjectName("N3");
    mnuFiles = mnuEdit->addMenu("&Files");
    mnuFiles->setObjectName("mnuFiles");
    mnuFiles->menuAction()->setObjectName("mnuFilesItem");
    ui::setHint(mnuFiles->menuAction(), "File Functions");
    mnuAppend = addItem(mnuFiles, "mnuAppend", "&Append to List...", nullptr, "Add files to end of list");
    mnuDelete = addItem(mnuFiles, "mnuDelete", "&Delete from List", nullptr, "Delete selected files from list");
    mnuEdit->addSeparator()->setObjectName("N5");
    mnuInclude = addItem(mnuEdit, "mnuInclude", "&Include .DPR File", nullptr, "Include project .DPR file in backup");
    mnuInclude->setCheckable(true);
    mnuRunVB = addItem(mnuEdit, "mnuRunVB", "Run &Delphi", nullptr, "Run Delphi");

    mnuSettings = bar->addMenu("&Settings");
    mnuSettings->setObjectName("mnuSettings");
    ui::setHint(mnuSettings->menuAction(), "Program Settings");
    mnuPrgSettings = addItem(mnuSettings, "mnuPrgSettings", "&Preferences...", "Ctrl+P", "Change Pelbury defaults");
    mnuExclude = addItem(mnuSettings, "mnuExclude", "&Exclude List...", "Ctrl+E", "Edit exclude list");

    Help1 = bar->addMenu("&Help");
    Help1->setObjectName("Help1");
    ui::setHint(Help1->menuAction(), "Get Help");
    Contents1 = addItem(Help1, "Contents1", "&Contents", "F1", "Call Pelbury help contents");
    SearchforHelpOn1 = addItem(Help1, "SearchforHelpOn1", "&Search for Help On...", nullptr, "Search for help topic");
    HowtoUseHelp1 = addItem(Help1, "HowtoUseHelp1", "&How to Use Help", nullptr, "How to use help");
    Help1->addSeparator()->setObjectName("N6");
    About1 = addItem(Help1, "About1", "&About...", nullptr, "Show about box");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    mnuPopupAppend = addItem(PopupMenu1, "mnuPopupAppend", "&Append to List...", nullptr, "Add files to end of list");
    mnuPopupDelete = addItem(PopupMenu1, "mnuPopupDelete", "Delete from List", nullptr, "Delete selected files from list");

    connect(mnuExit, &QAction::triggered, this, [this] { ui::guarded([this] { mnuExitClick(); }); });
}

QToolButton* TMainForm::addButton(const char* name, int left, int picture, const char* hint)
{
    auto* b = new QToolButton(Toolbar);
    b->setObjectName(name);
    b->setGeometry(left, 4, 25, 25);
    b->setIcon(toolbarPicture(static_cast<Picture>(picture)));
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(false);
    b->setFocusPolicy(Qt::NoFocus);
    ui::setHint(b, hint, true);
    return b;
}

void TMainForm::buildToolbar()
{
    btnNew = addButton("btnNew", 4, int(Picture::New), "Create New Backup");
    btnOpen = addButton("btnOpen", 28, int(Picture::Open), "Open Backup Set");
    btnSave = addButton("btnSave", 52, int(Picture::Save), "Save Backup as Set");
    btnStart = addButton("btnStart", 84, int(Picture::Start), "Start Backup");
    btnVB = addButton("btnVB", 108, int(Picture::Delphi), "Run Delphi");
    btnAppend = addButton("btnAppend", 140, int(Picture::Append), "Append File(s) to List");
    btnDelete = addButton("btnDelete", 164, int(Picture::Delete), "Delete File(s) from List");
    btnPrint = addButton("btnPrint", 196, int(Picture::Print), "Print Current Backup");
    btnHelp = addButton("btnHelp", 220, int(Picture::Help), "Get Help");
}

void TMainForm::buildPanels()
{
    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    client->setFixedSize(469, 332);
    setCentralWidget(client);

    Toolbar = panel(client, "Toolbar", QFrame::Raised);
    Toolbar->setGeometry(0, 0, 469, 33);

    Panel1 = panel(client, "Panel1", QFrame::Raised);
    Panel1->setGeometry(0, 33, 469, 266);
    ui::setHint(Panel1, "Ready", false);

    Label1 = new QLabel("Project Filename:", Panel1);
    Label1->setObjectName("Label1");
    Label1->move(20, 8);
    labProject = readOnlyField(Panel1, "labProject");
    labProject->setGeometry(20, 24, 285, 15);

    label10 = new QLabel("Date/Time last Updated:", Panel1);
    label10->setObjectName("label10");
    label10->move(312, 8);
    labModified = readOnlyField(Panel1, "labModified");
    labModified->setGeometry(313, 24, 135, 15);

    Label2 = new QLabel("Backup List:", Panel1);
    Label2->setObjectName("Label2");
    Label2->move(20, 43);
    for (QLabel* l : {Label1, label10, Label2}) l->adjustSize();

    lstFiles = new TListBox(Panel1);
    lstFiles->setObjectName("lstFiles");
    lstFiles->setGeometry(20, 60, 429, 197);
    lstFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::setHint(lstFiles, "Ready", false);
    connect(lstFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->exec(lstFiles->viewport()->mapToGlobal(pos)); });

    Status = panel(client, "Status", QFrame::Raised);
    Status->setGeometry(0, 299, 469, 33);
    labProgress = statusPanel(Status, "labProgress", Qt::AlignLeft);
    labProgress->setGeometry(4, 4, 181, 25);
    labTotFiles = statusPanel(Status, "labTotFiles", Qt::AlignHCenter);
    labTotFiles->setGeometry(188, 4, 133, 25);
    labTotBytes = statusPanel(Status, "labTotBytes", Qt::AlignHCenter);
    labTotBytes->setGeometry(324, 4, 141, 25);
    labProgress->setText(QString::fromStdString(LoadStr(1059)));
}

void TMainForm::FormCreate()
{
    setWindowTitle(QString::fromStdString(LoadStr(998)));
    ui::setHintHandler([this](const std::string& hint) { ShowStatusHint(hint); });
    ApplicationHelpFile = LoadStr(997);
    SetScreenCursor(ui::Cursor::HourGlass);
    try {
        LoadProgramSettings([this](bool checked) { mnuInclude->setChecked(checked); });
    } catch (...) {
        SetScreenCursor(ui::Cursor::Default);
        throw;
    }
    ModifiedFlag = false;
    labProject->setText(QString::fromStdString(LoadStr(1062)));
    labModified->setText(QString::fromStdString(LoadStr(1062)));
    EnableListCommands(false);
    ShowTotals(false);
    SetScreenCursor(ui::Cursor::Default);
}

void TMainForm::EnableListCommands(bool enable)
{
    mnuPrint->setEnabled(enable);
    btnPrint->setEnabled(enable);
    mnuCheck->setEnabled(enable);
    mnuVerify->setEnabled(enable);
    mnuSave->setEnabled(enable);
    btnSave->setEnabled(enable);
    mnuFiles->menuAction()->setEnabled(enable);
    btnAppend->setEnabled(enable);
    mnuStartBackup->setEnabled(enable);
    btnStart->setEnabled(enable);
    mnuDelete->setEnabled(enable);
    btnDelete->setEnabled(enable);
    mnuRevert->setEnabled(enable);
    mnuPopupAppend->setEnabled(enable);
    mnuPopupDelete->setEnabled(enable);
}

void TMainForm::ShowTotals(bool count)
{
    const ListTotals totals = TotalsOf(count ? lstFiles->model().list() : SortedStringList());
    for (QLabel* panel : {labTotBytes, labTotFiles}) {
        const QString text = QString::fromStdString(panel == labTotBytes ? totals.bytes : totals.files);
        // Thirteen digits of bytes stay whole inside the panel's bevel.
        panel->setFont(fonts::fitToWidth(font(), text, panel->contentsRect().width() - 2 * kPanelPadding));
        panel->setText(text);
    }
}

void TMainForm::ShowStatusHint(const std::string& hint)
{
    labProgress->setText(QString::fromStdString(" " + hint));
}

void TMainForm::SetProgress(const std::string& text)
{
    labProgress->setText(QString::fromStdString(text));
    labProgress->repaint();
}

void TMainForm::SetCaption(bool withSetName)
{
    std::string caption = LoadStr(998);
    if (withSetName) caption += " - " + BackupSetName.str();
    setWindowTitle(QString::fromStdString(caption));
}

void TMainForm::setUpSettingsCommands()
{
    AboutBox = new TAboutBoxDlg(this);
    AboutBox->setObjectName("AboutBox");
    ui::connectGuarded(mnuPrgSettings, &QAction::triggered, this, [this] { mnuPrgSettingsClick(); });
    ui::connectGuarded(mnuRunVB, &QAction::triggered, this, [this] { mnuRunVBClick(); });
    ui::connectGuarded(btnVB, &QToolButton::clicked, this, [this] { mnuRunVBClick(); });
    ui::connectGuarded(Contents1, &QAction::triggered, this, [this] { Contents1Click(); });
    ui::connectGuarded(SearchforHelpOn1, &QAction::triggered, this, [this] { SearchforHelpOn1Click(); });
    ui::connectGuarded(HowtoUseHelp1, &QAction::triggered, this, [this] { HowtoUseHelp1Click(); });
    ui::connectGuarded(btnHelp, &QToolButton::clicked, this, [this] { btnHelpClick(); });
    ui::connectGuarded(About1, &QAction::triggered, this, [this] { About1Click(); });
}

void TMainForm::mnuPrgSettingsClick()
{
    SetScreenCursor(ui::Cursor::HourGlass);
    std::unique_ptr<TFormSettings> settings;
    try {
        settings = std::make_unique<TFormSettings>(*this, [this](bool checked) { mnuInclude->setChecked(checked); });
    } catch (...) {
        SetScreenCursor(ui::Cursor::Default);
        throw;
    }
    ui::seam().showModal(*settings);
}

void TMainForm::mnuRunVBClick()
{
    RunIde(labProject->text().toStdString());
}

void TMainForm::Contents1Click()
{
    HelpCommand(help::HelpContents, 0);
}

void TMainForm::SearchforHelpOn1Click()
{
    HelpCommand(help::HelpPartialKey, 0);
}

void TMainForm::HowtoUseHelp1Click()
{
    HelpCommand(help::HelpOnHelp, 0);
}

void TMainForm::btnHelpClick()
{
    HelpCommand(help::HelpContents, 0);
}

void TMainForm::About1Click()
{
    AboutBox->setComments(LoadStr(1003));
    AboutBox->setVersion(LoadStr(1001));
    AboutBox->setCopyright(LoadStr(1004));
    AboutBox->setProductName(LoadStr(998));
    AboutBox->Execute();
}

void TMainForm::mnuExitClick()
{
    help::winHelp(ApplicationHelpFile, help::HelpQuit, 0);
    close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // An error escaping the close handler keeps the window open and usable.
    TCloseAction action = caHide;
    bool handled = false;
    ui::guarded([&] {
        FormClose(this, action);
        handled = true;
    });
    if (handled && action != caNone) event->accept();
    else event->ignore();
}

void TMainForm::mnuStartBackupClick()
{
    // One destination dialog at a time: a run pumps messages, and a second
    // one started inside it would share its progress windows.
    if (BackupForm) return;
    SetScreenCursor(ui::Cursor::HourGlass);
    std::unique_ptr<TBackupForm> form;
    try {
        const BackupSource listed{[this] { return lstFiles->model().list().items(); },
                                  [this] { return labProject->text().toStdString(); }};
        form = std::make_unique<TBackupForm>(listed, *this);
        ui::seam().showModal(*form);
    } catch (...) {
        SetScreenCursor(ui::Cursor::Default);
        throw;
    }
}
