#include "window/Frmrestore.h"

#include "core/backup/Generations.h"
#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"
#include "platform/fonts/fonts.h"
#include "platform/ui/application.h"
#include "platform/ui/seam.h"
#include "platform/widgets/DialogParts.h"
#include "window/BackupChoice.h"
#include "window/Frmstatu.h"
#include "window/HelpCommands.h"
#include "window/ScreenCursor.h"
#include "window/StatusLine.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// What the summary says until a preview fills it.
const char* const kNoPreview = "Choose Preview to see what the restore will do.";

QLineEdit* field(QWidget* parent, const char* name, QRect place)
{
    auto* e = placed<QLineEdit>(parent, name, place);
    e->setFixedHeight(place.height());
    return e;
}

// The words for a file that differs, and the lines under the run.
std::string differsQuestion(const std::string& target)
{
    return target + " differs from its copy in the backup.\n\nReplace it with the backup's copy?";
}

std::string outcomeText(const backup::RestoreOutcome& o, const std::string& backup)
{
    std::string text = backup::RestoreSummary(o, backup);
    const auto add = [&](const char* heading, const std::vector<std::string>& names) {
        if (names.empty()) return;
        text += std::string("\n\n") + heading;
        for (const std::string& n : names) text += "\n" + n;
    };
    add("Left alone, as they differ from the backup:", o.leftAlone);
    add("Missing from the backup:", o.lacking);
    add("Not restored, their copies are damaged:", o.damaged);
    add("Not restored, no path below the directory can hold their names:", o.refused);
    return text;
}

} // namespace

TFormRestore::TFormRestore(std::vector<std::string> entries, std::string projectFile, StatusLine& status, QWidget* owner)
    : QDialog(owner), entries_(std::move(entries)), projectFile_(std::move(projectFile)), status_(status)
{
    setUpForm(*this, "FormRestore", "Restore Backup", fonts::layoutFont("MS Sans Serif", -11, true), {469, 349});

    Bevel1 = bevel(this, "Bevel1", {8, 8, 361, 333});
    Label1 = captioned<QLabel>(this, "Label1", "&Backup (a .ZIP File or a Directory):", {20, 16, 241, 16});
    txtBackup = field(this, "txtBackup", {20, 34, 249, 20});
    Label1->setBuddy(txtBackup);
    cmdBrowse = captioned<QPushButton>(this, "cmdBrowse", "B&rowse...", {276, 32, 81, 24});
    cmdBrowse->setAutoDefault(false);

    GroupBox1 = captioned<QGroupBox>(this, "GroupBox1", "Restore To:", {20, 62, 337, 74});
    optOwnPlaces = captioned<QRadioButton>(GroupBox1, "optOwnPlaces", "The Files' &Own Places", {12, 20, 313, 20});
    optDirectory = captioned<QRadioButton>(GroupBox1, "optDirectory", "This &Directory:", {12, 44, 113, 20});
    txtDirectory = field(GroupBox1, "txtDirectory", {128, 44, 197, 20});
    // Every file of a backup has no place of its own to go back to.
    optOwnPlaces->setEnabled(!entries_.empty());
    (entries_.empty() ? optDirectory : optOwnPlaces)->setChecked(true);

    chkOverwrite = captioned<QCheckBox>(this, "chkOverwrite", "O&verwrite Files That Differ", {20, 142, 249, 20});
    Label2 = captioned<QLabel>(this, "Label2", "What the Restore Will Do:", {20, 168, 249, 16});
    lstPreview = placed<QListWidget>(this, "lstPreview", {20, 186, 337, 95});
    labSummary = captioned<QLabel>(this, "labSummary", kNoPreview, {20, 285, 337, 52});
    labSummary->setTextFormat(Qt::PlainText);
    labSummary->setWordWrap(true);

    const ButtonColumn buttons(this, 380, {77, 27});
    cmdPreview = buttons.add("cmdPreview", "&Preview", QStyle::SP_FileDialogContentsView, 12);
    OKBtn = buttons.add("OKBtn", "OK", QStyle::SP_DialogOkButton, 60);
    CancelBtn = buttons.add("CancelBtn", "Cancel", QStyle::SP_DialogCancelButton, 96);
    HelpBtn = buttons.add("HelpBtn", "&Help", QStyle::SP_DialogHelpButton, 132);
    cmdPreview->setDefault(true);
    OKBtn->setEnabled(false);

    ui::connectGuarded(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowseClick(); });
    ui::connectGuarded(cmdPreview, &QPushButton::clicked, this, [this] { cmdPreviewClick(); });
    ui::connectGuarded(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    ui::connectGuarded(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpTopic(hcRestoreBackup); });
    for (QLineEdit* e : {txtBackup, txtDirectory}) connect(e, &QLineEdit::textChanged, this, [this] { choicesChanged(); });
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{optOwnPlaces, optDirectory, chkOverwrite})
        connect(b, &QAbstractButton::toggled, this, [this] { choicesChanged(); });
}

TFormRestore::~TFormRestore() = default;

void TFormRestore::choicesChanged()
{
    if (!plan_) return;
    plan_.reset();
    lstPreview->clear();
    labSummary->setText(kNoPreview);
    OKBtn->setEnabled(false);
    cmdPreview->setDefault(true);
}

void TFormRestore::cmdBrowseClick()
{
    ui::FileDialogSettings dialog;
    dialog.options = ui::ofHideReadOnly | ui::ofPathMustExist | ui::ofFileMustExist;
    if (const auto chosen = ChooseBackup(dialog, "Restore Backup: Choose a .ZIP File or a Directory"))
        txtBackup->setText(QString::fromStdString(*chosen));
}

void TFormRestore::cmdPreviewClick()
{
    choicesChanged();
    const std::string typed = dos::expand(dos::trimmed(txtBackup->text().toStdString()));
    const std::string to = optDirectory->isChecked() ? dos::expand(dos::trimmed(txtDirectory->text().toStdString())) : "";
    if (optDirectory->isChecked() && to.empty()) {
        ui::messageBox(ui::MsgKind::Error, "Choose the directory to restore the files to.", ui::mbOK, true);
        return;
    }
    SetScreenCursor(ui::Cursor::HourGlass);
    try {
        backup_ = backup::BackupToTake(entries_, projectFile_, typed);
        plan_ = std::make_unique<backup::Restore>(backup::RestoreOrder{entries_, backup_, to, chkOverwrite->isChecked()});
    } catch (const std::exception& e) {
        SetScreenCursor(ui::Cursor::Default);
        ui::showException(e);
        return;
    }
    for (const std::string& line : plan_->preview(true)) lstPreview->addItem(QString::fromStdString(line));
    labSummary->setText(QString::fromStdString(
        (backup_ != typed ? std::string("The newest dated backup: ") : std::string()) + plan_->previewSummary()));
    OKBtn->setEnabled(true);
    OKBtn->setDefault(true);
    SetScreenCursor(ui::Cursor::Default);
}

backup::RestoreHooks TFormRestore::runHooks(TFormStatus*& progress)
{
    backup::RestoreHooks hooks;
    hooks.showing = [&progress](int meter, const std::string& copy, const std::string& target) {
        progress->ShowFiles(meter, copy, target);
    };
    hooks.replace = [](const std::string& target) {
        SetScreenCursor(ui::Cursor::Default);
        switch (ui::messageBox(ui::MsgKind::Confirmation, differsQuestion(target), ui::mbYes | ui::mbNo | ui::mbCancel)) {
        case ui::mbYes: return backup::RestoreHooks::Yes;
        case ui::mbNo: return backup::RestoreHooks::No;
        default: return backup::RestoreHooks::Cancel;
        }
    };
    hooks.aborted = AbortAsked;
    return hooks;
}

void TFormRestore::OKBtnClick()
{
    if (!plan_) return;
    AbortRequested = false;
    backup::RestoreOutcome outcome;
    {
        TFormStatus progress(status_, this);
        progress.setWindowTitle("Restoring... Please Wait.");
        progress.Label1->setText("Copy in the Backup:");
        progress.Label2->setText("Restored To:");
        progress.show();
        status_.SetProgress(" Restoring...");
        ui::paintNow(progress);
        TFormStatus* shown = &progress;
        try {
            outcome = plan_->run(runHooks(shown));
        } catch (const std::exception& e) {
            progress.close();
            SetScreenCursor(ui::Cursor::Default);
            // What was restored until then stays; the plan no longer holds.
            choicesChanged();
            ui::showException(e);
            return;
        }
        progress.close();
    }
    SetScreenCursor(ui::Cursor::Default);
    const std::string text = outcome.cancelled ? "The restore was cancelled.\n\n" + outcomeText(outcome, backup_)
                                               : outcomeText(outcome, backup_);
    ui::messageBox(outcome.complete() ? ui::MsgKind::Information : ui::MsgKind::Warning, text, ui::mbOK);
    accept();
}
