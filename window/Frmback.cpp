#include "window/Frmback.h"

#include "window/Globals.h"
#include "core/backup/BackupJob.h"
#include "core/backup/StopSignals.h"
#include "window/Frmstatu.h"
#include "window/Frmzip.h"
#include "core/backup/dexec.h"
#include "core/helpers/Helpers.h"
#include "window/ScreenCursor.h"
#include "window/StatusLine.h"
#include "platform/dos/dos.h"
#include "platform/widgets/DialogParts.h"
#include "platform/fonts/fonts.h"
#include "platform/help/help.h"
#include "platform/ui/application.h"
#include "platform/ui/seam.h"
#include "platform/widgets/FileCtrl.h"
#include "resources/strings.h"
#include "core/settings/SettingsStore.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <memory>
#include <vector>

TBackupForm* BackupForm = nullptr;

namespace {

// The help topic of this dialog.
constexpr unsigned long kHelpContext = 20;

// Frees a progress window on every way out, closing it first so that it
// writes its closing status text.
template <typename Form>
struct FreeOnExit {
    std::unique_ptr<Form>& form;
    ~FreeOnExit() { free(form); }
    static void free(std::unique_ptr<Form>& f)
    {
        if (!f) return;
        f->close();
        f.reset();
    }
};

// What the run raised goes on as it came, to BackupRun's catch or to the
// standard error box, once the run's windows are gone.
[[noreturn]] void raiseAgain(const backup::RunFailure& failure)
{
    std::rethrow_exception(failure.raised);
}

} // namespace

// While a run is under way the dialog's commands are disabled and refused, so
// that no second run starts inside it while it pumps messages.
class TBackupForm::RunLock {
public:
    explicit RunLock(TBackupForm& form) : form_(form)
    {
        form_.running_ = true;
        for (QWidget* w : controls()) w->setEnabled(false);
    }
    ~RunLock()
    {
        form_.running_ = false;
        for (QWidget* w : controls()) w->setEnabled(true);
    }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    std::vector<QWidget*> controls() const
    {
        return {form_.cmdBackup, form_.cmdCancel, form_.cmdCreateDir, form_.Drive1, form_.Dir1,
                form_.chkOverwrite, form_.chkZip};
    }
    TBackupForm& form_;
};

TBackupForm::TBackupForm(BackupSource source, StatusLine& status) : source_(std::move(source)), status_(status)
{
    setUpForm(*this, "BackupForm", "Select Backup Destination", fonts::layoutFont("MS Sans Serif", -11, true),
              {418, 299});
    const QFont plain = fonts::layoutFont("MS Sans Serif", -11);

    Bevel1 = bevel(this, "Bevel1", {8, 36, 249, 249});

    Label1 = captioned<QLabel>(this, "Label1", "Destination D&rive:", {24, 48, 84, 13});
    Label1->setFont(plain);
    Label1->adjustSize();
    Label2 = captioned<QLabel>(this, "Label2", "Destination &Directory:", {24, 92, 101, 13});
    Label2->setFont(plain);
    Label2->adjustSize();
    labDirectory = placed<QLabel>(this, "labDirectory", {9, 12, 110, 13});
    labDirectory->setFont(plain);
    labDirectory->setTextFormat(Qt::PlainText);

    // The column of bitmap buttons at the dialog's right.
    const ButtonColumn buttons(this, 276, {127, 27});
    cmdBackup = buttons.add("cmdBackup", "&Start Backup", QStyle::SP_DialogApplyButton, 38);
    cmdBackup->setDefault(true);
    cmdCancel = buttons.add("cmdCancel", "C&ancel", QStyle::SP_DialogCancelButton, 121);
    BitBtn3 = buttons.add("BitBtn3", "&Help", QStyle::SP_DialogHelpButton, 162);

    Drive1 = placed<TDriveComboBox>(this, "Drive1", {24, 64, 217, 19});
    Drive1->setFont(plain);
    Dir1 = placed<TDirectoryListBox>(this, "Dir1", {24, 108, 217, 161});
    Dir1->setFont(plain);
    Dir1->setItemHeight(16);
    Dir1->setDirLabel(labDirectory);
    Label1->setBuddy(Drive1);
    Label2->setBuddy(Dir1);

    cmdCreateDir = buttons.add("cmdCreateDir", "&Create Directory", QStyle::SP_FileDialogNewFolder, 79);

    GroupBox1 = captioned<QGroupBox>(this, "GroupBox1", "&Backup Options", {276, 200, 127, 85});
    chkOverwrite = captioned<QCheckBox>(GroupBox1, "chkOverwrite", "Overwrite Files", {19, 24, 100, 20});
    chkZip = captioned<QCheckBox>(GroupBox1, "chkZip", ".ZIP Files", {19, 52, 98, 20});

    Exec = new TExec(this);
    Exec->setObjectName("Exec");
    Exec->setShow(TExec::Normal);
    Exec->setWait(true);
    Exec->setTimeout(0);

    ui::connectGuarded(Drive1, &TDriveComboBox::changed, this, [this] { Dir1->setDrive(Drive1->drive()); });
    ui::connectGuarded(Dir1, &TDirectoryListBox::changed, this, [this] { Drive1->setDrive(Dir1->drive()); });
    ui::connectGuarded(cmdBackup, &QPushButton::clicked, this, [this] { cmdBackupClick(); });
    ui::connectGuarded(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
    ui::connectGuarded(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    ui::connectGuarded(cmdCreateDir, &QPushButton::clicked, this, [this] { cmdCreateDirClick(); });

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
    BackupForm = this;
}

TBackupForm::~TBackupForm()
{
    if (BackupForm == this) BackupForm = nullptr;
}

void TBackupForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TBackupForm::done(int result)
{
    if (running_) return;
    FormClose();
    QDialog::done(result);
}

void TBackupForm::FormCreate()
{
    const DestinationOptions options = ReadDestinationOptions();
    if (options.Overwrite) chkOverwrite->setChecked(true);
    if (options.ZipFiles) chkZip->setChecked(true);
}

void TBackupForm::FormShow()
{
    status_.SetProgress(LoadStr(1064));
    SetScreenCursor(ui::Cursor::Default);
}

void TBackupForm::FormClose()
{
    status_.SetProgress(LoadStr(1059));
}

void TBackupForm::cmdCancelClick()
{
    if (running_) return;
    CloseDialog();
}

void TBackupForm::CloseDialog()
{
    // The run closes the dialog as its last act.
    running_ = false;
    done(QDialog::Rejected);
}

void TBackupForm::BitBtn3Click()
{
    help::winHelp(ApplicationHelpFile, help::HelpContext, kHelpContext);
}

void TBackupForm::cmdCreateDirClick()
{
    if (running_) return;
    const std::string current = Dir1->directory();
    std::string name = current;
    if (!ui::seam().inputBox(LoadStr(1075), LoadStr(1076), name)) name = current;
    if (name == current) return;
    SetScreenCursor(ui::Cursor::HourGlass);
    const int rc = dos::makeDirectory(name);
    SetScreenCursor(ui::Cursor::Default);
    if (rc != dos::Ok) {
        ui::messageBox(ui::MsgKind::Error, LoadStr(1019), ui::mbOK, true);
        return;
    }
    Dir1->reload();
}

backup::Layout TBackupForm::layout()
{
    return {ProgramSettings.KeepFolders, ProgramSettings.KeepDates};
}

void TBackupForm::DoAbort()
{
    SetScreenCursor(ui::Cursor::Default);
    ui::messageBox(ui::MsgKind::Information, "Backup has been aborted.", ui::mbOK, true);
}

void TBackupForm::ShowErrorMsg(std::uint16_t code)
{
    ui::messageBox(ui::MsgKind::Error, backup::StartFailureText(code), ui::mbOK, true);
}

void TBackupForm::cmdBackupClick()
{
    if (running_) return;
    {
        // A signal during the run ends it as Cancel does; the program then
        // ends with 128 + the signal's number.
        const backup::StopOnSignals stopOnSignals;
        BackupRun();
    }
    if (backup::StopRequested()) {
        CloseDialog();
        QCoreApplication::exit(backup::StopStatus());
    }
}

void TBackupForm::BackupRun()
{
    RunLock lock(*this);
    AbortRequested = false;
    try {
        if (chkZip->isChecked()) {
            ZipFiles();
            CloseDialog();
            return;
        }
        CopyRun();
    } catch (const backup::ERefusedName& refused) {
        // Nothing was copied or staged; the user may pick another destination.
        SetScreenCursor(ui::Cursor::Default);
        ui::messageBox(ui::MsgKind::Error, backup::Refusal(refused).boxText(), ui::mbOK, true);
    }
}

backup::BackupOutcome TBackupForm::RunJob(backup::RunKind kind, backup::JobHooks hooks)
{
    // Short of room, or files of one name that land on one another: the user
    // hears of it before anything is copied, and may stop.
    hooks.shortOfSpace = [this](const backup::Room& room) {
        Free = room.free;
        return ui::messageBox(ui::MsgKind::Warning, backup::ShortOfSpaceWarning(room), ui::mbOK | ui::mbCancel, true)
               == ui::mbOK;
    };
    hooks.clashes = [](const std::vector<backup::NameClash>& clashes) {
        return ui::messageBox(ui::MsgKind::Warning, backup::ClashWarning(clashes, layout()), ui::mbOK | ui::mbCancel,
                              true)
               == ui::mbOK;
    };
    // The options and the directory of the run are those at its start: the
    // dialog takes no input until it is over.
    const backup::RunStyle style = backup::StyleOf(
        kind, {}, {ProgramSettings.DatedBackups, ProgramSettings.UpdateOnly, ProgramSettings.KeepBackups});
    backup::BackupOrder order{source_.entries(), source_.projectFile(), Dir1->directory(), kind,
                              chkOverwrite->isChecked(), layout(), ProgramSettings.ZipCompression.str(),
                              ProgramSettings.ZipMinimized, false, style.dated, style.keep, style.update};
    backup::BackupOutcome outcome = backup::BackupJob(std::move(order), std::move(hooks), *Exec).run();
    // What pruning removed, and what it had to leave, is told once the run is over.
    const backup::Pruning& p = outcome.pruning;
    if (!p.removed.empty() || !p.kept.empty()) {
        std::string text = p.removed.empty() ? std::string() : "Removed older backups:";
        for (const std::string& removed : p.removed) text += "\n" + removed;
        for (const std::string& kept : p.kept) text += (text.empty() ? "" : "\n\n") + kept;
        SetScreenCursor(ui::Cursor::Default);
        ui::messageBox(ui::MsgKind::Information, text, ui::mbOK);
    }
    return outcome;
}

void TBackupForm::CopyRun()
{
    // A run that fails leaves the dialog open, and the status line saying
    // what the dialog is about, until the dialog closes.
    struct BackAtTheDialog {
        StatusLine& line;
        bool failed = true;
        ~BackAtTheDialog()
        {
            if (failed) line.SetProgress(LoadStr(1067));
        }
    } backAtTheDialog{status_};
    std::unique_ptr<TFormStatus> status;
    FreeOnExit<TFormStatus> freeStatus{status};

    backup::JobHooks hooks;
    hooks.copying = [&](const backup::Room&) {
        SetScreenCursor(ui::Cursor::HourGlass);
        status = std::make_unique<TFormStatus>(status_, this);
        status->show();
        ui::paintNow(*status);
    };
    hooks.copy.showing = [&](int meter, const std::string& source, const std::string& destination) {
        status->ShowFiles(meter, source, destination);
    };
    hooks.copy.overwrite = [](const std::string& destination) {
        SetScreenCursor(ui::Cursor::Default);
        const std::string question = LoadStr(1016) + dos::fileNamePart(destination) + LoadStr(1022);
        if (ui::messageBox(ui::MsgKind::Confirmation, question, ui::mbYes | ui::mbNo) != ui::mbYes) return false;
        SetScreenCursor(ui::Cursor::HourGlass);
        return true;
    };
    hooks.copy.aborted = AbortAsked;
    // A large file takes a while: the windows repaint meanwhile, and a
    // Cancel pressed then counts once the file is done.
    hooks.copy.waiting = [] { ui::processMessages(); };
    const backup::BackupOutcome outcome = RunJob(backup::RunKind::Copy, std::move(hooks));
    if (outcome.ending == backup::BackupOutcome::Declined) {
        backAtTheDialog.failed = false;
        CloseDialog();
        return;
    }
    if (const auto& failure = outcome.failure) {
        if (failure->kind == backup::RunFailure::NotCreated) {
            ui::messageBox(ui::MsgKind::Error, failure->message, ui::mbOK, true);
            SetScreenCursor(ui::Cursor::Default);
            return;
        }
        if (failure->kind != backup::RunFailure::Refused) SetScreenCursor(ui::Cursor::Default);
        raiseAgain(*failure);
    }
    backAtTheDialog.failed = false;
    if (!outcome.changed.empty()) {
        std::string text = std::string(backup::kChangedWarning) + "\n";
        for (const std::string& source : outcome.changed) text += "\n" + source;
        ui::messageBox(ui::MsgKind::Warning, text, ui::mbOK, true);
    }
    if (outcome.ending == backup::BackupOutcome::Cancelled && !backup::StopRequested()) {
        FreeOnExit<TFormStatus>::free(status);
        DoAbort();
    } else {
        SetScreenCursor(ui::Cursor::Default);
        FreeOnExit<TFormStatus>::free(status);
    }
    CloseDialog();
}

void TBackupForm::ZipFiles()
{
    std::unique_ptr<TFormZipping> notice;
    struct Cleanup {
        std::unique_ptr<TFormZipping>& notice;
        bool working = false;
        ~Cleanup()
        {
            FreeOnExit<TFormZipping>::free(notice);
            if (working) SetScreenCursor(ui::Cursor::Default);
        }
    } cleanup{notice};

    backup::PackHooks hooks;
    hooks.confirm = [](const std::string& text) {
        return ui::messageBox(ui::MsgKind::Information, text, ui::mbOK | ui::mbCancel) == ui::mbOK;
    };
    hooks.working = [&] {
        cleanup.working = true;
        SetScreenCursor(ui::Cursor::HourGlass);
    };
    // The notice is on the screen, whole, before the first file is staged,
    // and the windows repaint while the files are staged and packed.
    hooks.staging = [&] {
        notice = std::make_unique<TFormZipping>(this);
        notice->show();
        ui::paintNow(*notice);
    };
    hooks.waiting = [] { ui::processMessages(); };
    // Another run makes this archive: the progress window says so, and its
    // Cancel stops waiting.
    std::unique_ptr<TFormStatus> waitNotice;
    FreeOnExit<TFormStatus> freeWaitNotice{waitNotice};
    hooks.waitingForArchive = [&](const std::string& text) {
        if (!waitNotice) {
            AbortRequested = false;
            waitNotice = std::make_unique<TFormStatus>(status_, this);
            waitNotice->labSource->setText(QString::fromStdString(text));
            waitNotice->show();
            ui::paintNow(*waitNotice);
            status_.SetProgress(" " + text + "...");
        }
        ui::processMessages();
        return !AbortRequested;
    };
    hooks.staging = [&, staging = hooks.staging] {
        FreeOnExit<TFormStatus>::free(waitNotice);
        staging();
    };
    // The packing's own failures are shown while its windows are up; what
    // the staging raised goes on as it came.
    hooks.failed = [this](const backup::PackFailure& failure) {
        SetScreenCursor(ui::Cursor::Default);
        if (failure.code) ShowErrorMsg(*failure.code);
        else ui::messageBox(ui::MsgKind::Error, failure.message, ui::mbOK, true);
    };
    backup::JobHooks job;
    job.pack = std::move(hooks);
    const backup::BackupOutcome outcome = RunJob(backup::RunKind::Zip, std::move(job));
    if (outcome.failure && outcome.failure->kind != backup::RunFailure::Packing) raiseAgain(*outcome.failure);
}
