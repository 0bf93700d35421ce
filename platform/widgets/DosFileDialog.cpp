#include "platform/widgets/DosFileDialog.h"

#include "platform/dos/dos.h"
#include "platform/fonts/fonts.h"
#include "platform/ui/application.h"
#include "platform/ui/qtext.h"
#include "platform/widgets/DialogParts.h"
#include "platform/widgets/FileCtrl.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace ui {

namespace {

bool hasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

QLabel* caption(QWidget* parent, const char* text, QRect place, QWidget* buddy)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setGeometry(place);
    l->setBuddy(buddy);
    return l;
}

// The directory part without its trailing backslash; a root keeps it.
std::string parentOf(const std::string& full)
{
    std::string dir = dos::directoryPart(full);
    // "C:\P\" has 5 characters and becomes "C:\P"; the root "C:\" has 3 and stays.
    if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    return dir;
}

// The names of a multiple choice: apart at blanks, a name in double quotes
// (one with blanks of its own) taken whole. No DOS name holds a quote.
std::vector<std::string> splitNames(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i == text.size()) break;
        // For "A B.TXT" in quotes followed by C.TXT, the first pass ends at the closing quote and
        // takes A B.TXT, the second ends at the end of the text. A missing closing quote takes
        // everything that is left.
        const char end = text[i] == '"' ? '"' : ' ';
        if (end == '"') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != end) ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

void warnNoPath(const std::string& full)
{
    messageBox(MsgKind::Warning, full + "\nPath does not exist.\nPlease verify the correct path was given.", mbOK);
}

void warnNoFile(const std::string& full)
{
    messageBox(MsgKind::Warning, full + "\nFile not found.\nPlease verify the correct file name was given.", mbOK);
}

} // namespace

DosFileDialog::DosFileDialog(const FileDialogSettings& s, Mode mode, QWidget* parent)
    : QDialog(parent), settings_(s), mode_(mode)
{
    setObjectName("DosFileDialog");
    setWindowFlags(kDialogFlags);
    setWindowTitle(qs(s.title.empty() ? (mode == Save ? "Save As" : "Open") : s.title));
    setFont(fonts::layoutFont("MS Sans Serif", -11));
    // A directory choice widens the button column to its longest caption.
    const bool directories = mode == Open && (s.options & ofAllowDirectory);
    const int buttonWidth =
        directories ? std::max(70, fontMetrics().horizontalAdvance(QStringLiteral("Use This Directory")) + 16) : 70;
    setFixedSize(352 + buttonWidth + 8, 254);

    fileNameEdit = new QLineEdit(this);
    fileNameEdit->setObjectName("fileNameEdit");
    fileNameEdit->setGeometry(8, 24, 160, 22);
    fileList = new TFileListBox(this);
    fileList->setObjectName("fileList");
    fileList->setGeometry(8, 50, 160, 146);
    fileList->setShowGlyphs(true);
    fileList->setMultiSelect(s.options & ofAllowMultiSelect);
    fileList->setShowExecutables(s.options & ofShowExecutables);
    caption(this, "File &Name:", {8, 6, 160, 16}, fileNameEdit);

    dirLabel = new QLabel(this);
    dirLabel->setObjectName("dirLabel");
    dirLabel->setGeometry(180, 26, 160, 18);
    dirList = new TDirectoryListBox(this);
    dirList->setObjectName("dirList");
    dirList->setGeometry(180, 50, 160, 146);
    caption(this, "&Directories:", {180, 6, 160, 16}, dirList);

    filterCombo = new TFilterComboBox(this);
    filterCombo->setObjectName("filterCombo");
    filterCombo->setGeometry(8, 222, 160, 24);
    caption(this, "List Files of &Type:", {8, 204, 160, 16}, filterCombo);
    driveCombo = new TDriveComboBox(this);
    driveCombo->setObjectName("driveCombo");
    driveCombo->setGeometry(180, 222, 160, 24);
    caption(this, "Dri&ves:", {180, 204, 160, 16}, driveCombo);

    okButton = new QPushButton("OK", this);
    okButton->setObjectName("okButton");
    okButton->setGeometry(352, 24, buttonWidth, 26);
    okButton->setDefault(true);
    cancelButton = new QPushButton("Cancel", this);
    cancelButton->setObjectName("cancelButton");
    cancelButton->setGeometry(352, 56, buttonWidth, 26);
    cancelButton->setAutoDefault(false);
    if (directories) {
        directoryButton = new QPushButton("&Use This Directory", this);
        directoryButton->setObjectName("directoryButton");
        directoryButton->setGeometry(352, 88, buttonWidth, 26);
        directoryButton->setAutoDefault(false);
        connectGuarded(directoryButton, &QPushButton::clicked, this, [this] { useDirectory(); });
    }

    dirList->setDirLabel(dirLabel);
    dirList->setFileList(fileList);
    filterCombo->setFileList(fileList);
    if (!s.filter.empty()) filterCombo->setFilter(s.filter);
    if (s.filterIndex - 1 > 0 && s.filterIndex - 1 < filterCombo->count()) filterCombo->setCurrentIndex(s.filterIndex - 1);

    // A proposed name with a directory part starts the dialog there.
    std::string dir = s.initialDir;
    std::string name = s.fileName;
    if (!dos::directoryPart(name).empty()) {
        dir = parentOf(dos::expand(name));
        name = dos::fileNamePart(name);
    }
    if (!dir.empty() && dos::directoryExists(dir)) dirList->setDirectory(dir);
    driveCombo->setDrive(dirList->drive());
    // The old dialogs show the pattern the list is narrowed to.
    if (hasWildcard(name)) fileList->setMask(name);
    fileNameEdit->setText(qs(name.empty() ? fileList->mask() : name));
    fileNameEdit->selectAll();

    connectGuarded(driveCombo, &TDriveComboBox::changed, this, [this] { dirList->setDrive(driveCombo->drive()); });
    connect(dirList, &TDirectoryListBox::changed, this, [this] { driveCombo->setDrive(dirList->drive()); });
    connect(filterCombo, &TFilterComboBox::changed, this, [this] {
        const std::string typed = fileNameEdit->text().toStdString();
        if (typed.empty() || hasWildcard(typed)) fileNameEdit->setText(qs(fileList->mask()));
    });
    connect(fileList, &QListWidget::itemSelectionChanged, this, &DosFileDialog::showNames);
    connectGuarded(fileList, &QListWidget::itemActivated, this, [this] {
        showNames();
        accept();
    });
    connect(okButton, &QPushButton::clicked, this, &DosFileDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

DosFileDialog::~DosFileDialog()
{
    // Covers a dialog destroyed without passing through done().
    if (!finished_) saved_.restore();
}

std::string DosFileDialog::directory() const
{
    return dirList->directory();
}

void DosFileDialog::done(int result)
{
    // QDialog's accept() and reject() both end here, so even a confirmed choice leaves the
    // directories as they were; making the chosen one current is a separate step, left to
    // changeToChosenDirectory().
    saved_.restore();
    finished_ = true;
    QDialog::done(result);
}

void DosFileDialog::showNames()
{
    const bool several = settings_.options & ofAllowMultiSelect;
    std::string names;
    for (QListWidgetItem* item : fileList->selectedItems()) {
        if (!names.empty()) names += ' ';
        const std::string name = item->text().toStdString();
        // Quotes are added only in multiple choice, where splitNames() takes them off again; in
        // single choice accept() uses the text whole, blanks included.
        names += several && name.find(' ') != std::string::npos ? '"' + name + '"' : name;
    }
    // Losing the selection, as when the list is refilled, does not wipe out what the user typed.
    if (!names.empty()) fileNameEdit->setText(qs(names));
}

void DosFileDialog::goTo(const std::string& dir)
{
    dirList->setDirectory(dir);
    driveCombo->setDrive(dirList->drive());
}

std::vector<std::string> DosFileDialog::typedNames() const
{
    const std::string text = fileNameEdit->text().trimmed().toStdString();
    if (text.empty()) return {};
    return (settings_.options & ofAllowMultiSelect) ? splitNames(text) : std::vector<std::string>{text};
}

void DosFileDialog::accept()
{
    const std::vector<std::string> names = typedNames();
    const bool taken = names.size() > 1 ? takeSeveral(names) : !names.empty() && takeOne(names.front());
    if (taken) QDialog::accept();
}

void DosFileDialog::useDirectory()
{
    // A pattern, or several names, names no one place: the directory shown.
    const std::vector<std::string> names = typedNames();
    if (names.size() == 1 && !hasWildcard(names.front())) {
        const std::string full = typedPath(directory(), names.front());
        if (dos::directoryExists(full)) goTo(full);
        else if (dos::fileExists(full)) goTo(parentOf(full));
        else return warnNoPath(full);
    }
    chosen_ = {directory()};
    QDialog::accept();
}

bool DosFileDialog::takeOne(const std::string& typed)
{
    // With "C:\P" on show, "..\*.PAS" gives full "C:\*.PAS", name "*.PAS" and dir "C:\".
    std::string full = typedPath(directory(), typed);
    const std::string name = dos::fileNamePart(full);
    const std::string dir = parentOf(full);
    // A mask or a directory only moves the dialog. False is returned even when that works, because
    // nothing has been chosen yet and the dialog must stay open.
    if (hasWildcard(name) || dos::directoryExists(full)) {
        const std::string target = hasWildcard(name) ? dir : full;
        if (!dos::directoryExists(target)) {
            warnNoPath(full);
            return false;
        }
        goTo(target);
        if (hasWildcard(name)) fileList->setMask(name);
        fileNameEdit->setText(qs(fileList->mask()));
        fileNameEdit->selectAll();
        return false;
    }
    // Added before the checks below, so that they and the overwrite question deal with the final
    // name: "A" with the extension "dpr" is tested as "A.dpr".
    if (mode_ == Save && !settings_.defaultExt.empty() && dos::extensionPart(name).empty())
        full += "." + settings_.defaultExt;
    // ofFileMustExist also requires the directory, and testing that first tells the user which
    // part of the path is wrong.
    if ((settings_.options & (ofPathMustExist | ofFileMustExist)) && !dos::directoryExists(dir)) {
        warnNoPath(full);
        return false;
    }
    if (mode_ == Open && (settings_.options & ofFileMustExist) && !dos::fileExists(full)) {
        warnNoFile(full);
        return false;
    }
    // Any answer but Yes keeps the dialog open, including mbCancel from a closed box.
    if (mode_ == Save && (settings_.options & ofOverwritePrompt) && dos::fileExists(full)
        && messageBox(MsgKind::Warning, full + " already exists.\nDo you want to replace it?", mbYes | mbNo) != mbYes)
        return false;
    chosen_ = {dos::spelledPath(full)};
    return true;
}

bool DosFileDialog::takeSeveral(const std::vector<std::string>& names)
{
    std::vector<std::string> files;
    for (const auto& n : names) {
        const std::string full = typedPath(directory(), n);
        // Each file must exist here, whatever the options say; no default extension is added and
        // no overwrite question is asked.
        if (!dos::fileExists(full)) {
            warnNoFile(full);
            return false;
        }
        files.push_back(dos::spelledPath(full));
    }
    // Stored only once every name has passed, so one bad name leaves chosen_ as it was.
    chosen_ = std::move(files);
    return true;
}

} // namespace ui
