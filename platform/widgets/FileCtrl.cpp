#include "platform/widgets/FileCtrl.h"

#include "platform/dos/dos.h"
#include "platform/ui/application.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/qtext.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int LevelRole = Qt::UserRole + 1;
constexpr int LevelIndent = 12;

using ui::qs;

// A root such as "C:\" already ends in a backslash while "C:\PROJ" does not; both get exactly one
// before a name is appended.
std::string addBackslash(const std::string& dir)
{
    return !dir.empty() && dir.back() == '\\' ? dir : dir + '\\';
}

// toupper is undefined for negative values, which a signed char above 127 would give, hence the
// cast through unsigned char.
char upperLetter(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string rootOf(char letter) { return std::string(1, upperLetter(letter)) + ":\\"; }

// Indents an item by its level and gives it a fixed height when one is set.
class ItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int itemHeight = 0;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        // Items without a LevelRole, as in the file list, read as level 0 and are not indented. A
        // level 2 item starts 24 pixels in.
        o.rect.adjust(index.data(LevelRole).toInt() * LevelIndent, 0, 0, 0);
        QStyledItemDelegate::paint(p, o, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.rwidth() += index.data(LevelRole).toInt() * LevelIndent;
        if (itemHeight > 0) s.setHeight(itemHeight);
        return s;
    }
};

// The directory's full path with every component spelt as stored; throws when
// it does not exist.
std::string existingDirectory(const std::string& path)
{
    // The length test comes first because full[0] and the drive prefix taken below need at least
    // "C:\".
    const std::string full = dos::expand(path);
    if (full.size() < 3 || !dos::driveRoot(full[0]) || !dos::directoryExists(full))
        throw std::runtime_error("The directory " + full + " does not exist.");
    std::string result = full.substr(0, 2);
    std::size_t start = 3;
    // Rebuilds the path one component at a time, looking each up under the part already corrected.
    // With PROJ and Sub stored, "C:\proj\sub" grows from "C:" to "C:\PROJ" and then "C:\PROJ\Sub".
    // A trailing backslash adds no empty component, because start then equals the size and the
    // loop ends.
    while (start < full.size()) {
        std::size_t end = full.find('\\', start);
        if (end == std::string::npos) end = full.size();
        const std::string part = full.substr(start, end - start);
        // Hidden directories are included in the search so that they get their stored spelling
        // too. A component that is not found as a directory keeps the spelling it came with.
        const auto rec = dos::findFirst(result + '\\' + part, dos::faDirectory | dos::faHidden);
        result += '\\' + (rec && (rec->attr & dos::faDirectory) ? rec->name : part);
        start = end + 1;
    }
    // For a root the loop never runs, and the bare "C:" gets its backslash back; without it DOS
    // would read the drive's current directory.
    return result.size() == 2 ? result + '\\' : result;
}

// The old file list's picture of a file: a page with a black outline and a
// folded corner, so it shows on the list's white as on any other colour.
QIcon documentGlyph()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QPolygon page({QPoint(3, 1), QPoint(9, 1), QPoint(12, 4), QPoint(12, 14), QPoint(3, 14)});
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(page);
    p.drawPolyline(QPolygon({QPoint(9, 1), QPoint(9, 4), QPoint(12, 4)}));
    p.setPen(QColor(128, 128, 128));
    for (int y = 6; y <= 12; y += 2) p.drawLine(5, y, 10, y);
    return QIcon(pm);
}

// Asks the host system about the current user's execute permission. A path with no host
// counterpart counts as not executable. Directories can pass this test as well, so the caller
// filters them out first.
bool userMayExecute(const std::string& dosPath)
{
    const std::string host = dos::toHost(dosPath);
    return !host.empty() && ::access(host.c_str(), X_OK) == 0;
}

} // namespace

// ---- drive combo box ------------------------------------------------------------

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent)
{
    // Watching before the box is filled keeps `last_` the drive shown: had it
    // stayed the first drive of the table, choosing that one would be no change.
    connect(this, &QComboBox::currentIndexChanged, this, &TDriveComboBox::announceDrive);
    reload();
    setDrive(dos::currentDrive());
}

void TDriveComboBox::announceDrive()
{
    const char d = drive();
    if (d == last_) return;
    last_ = d;
    emit changed();
}

char TDriveComboBox::drive() const
{
    const QVariant v = currentData();
    return v.isValid() ? static_cast<char>(v.toInt()) : 0;
}

void TDriveComboBox::setDrive(char letter)
{
    // reload() stores the letters as int, so the search uses an int as well, and in upper case.
    const int i = findData(static_cast<int>(upperLetter(letter)));
    if (i >= 0) setCurrentIndex(i);
}

void TDriveComboBox::reload()
{
    const char keep = drive();
    QSignalBlocker block(this);
    clear();
    for (const auto& d : dos::drives()) {
        std::string name = dos::fileNamePart(d.root);
        if (name.empty()) name = d.root;
        addItem(qs(dos::lower(std::string(1, d.letter)) + ": [" + name + "]"), static_cast<int>(d.letter));
    }
    const int i = findData(static_cast<int>(keep));
    setCurrentIndex(i >= 0 ? i : 0);
    block.unblock();
    // A drive that left the table gives way to the first one: a change.
    announceDrive();
}

// ---- directory list box ---------------------------------------------------------

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new ItemDelegate(this));
    ui::connectGuarded(this, &QListWidget::itemActivated, this,
                       [this](QListWidgetItem* item) { openItem(row(item)); });
    // The current directory may have been deleted meanwhile, and setDirectory throws for a missing
    // one, so the start falls back to the drive's root. If that is missing too, the exception
    // leaves the constructor.
    std::string start = dos::currentDirectory();
    if (!dos::directoryExists(start)) start = rootOf(dos::currentDrive());
    setDirectory(start);
}

// Both checks throw before directory_ is touched, so a failed move leaves the list, the links and
// the shown path as they were. The list and links are refreshed even when the directory is the
// same, but changed() is emitted only for a real move, and last, so that its receivers see
// everything updated.
void TDirectoryListBox::setDirectory(const std::string& path)
{
    const std::string full = existingDirectory(path);
    if (dos::changeDirectory(full) != dos::Ok)
        throw std::runtime_error("The directory " + full + " cannot be opened.");
    const bool moved = full != directory_;
    directory_ = full;
    build();
    updateLinks();
    if (moved) emit changed();
}

char TDirectoryListBox::drive() const
{
    return directory_.empty() ? 0 : directory_[0];
}

void TDirectoryListBox::setDrive(char letter)
{
    letter = upperLetter(letter);
    if (letter == drive()) return;
    // Each drive has its own current directory, so returning to a drive opens the place it was
    // left at rather than its root.
    std::string dir = dos::currentDirectory(letter);
    if (!dos::directoryExists(dir)) dir = rootOf(letter);
    setDirectory(dir);
}

void TDirectoryListBox::reload()
{
    build();
}

void TDirectoryListBox::build()
{
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto add = [&](const std::string& text, const std::string& path, int lvl, const QIcon& icon) {
        auto* item = new QListWidgetItem(icon, qs(text));
        item->setData(PathRole, qs(path));
        item->setData(LevelRole, lvl);
        addItem(item);
    };

    // The opened folders from the root down to the directory itself.
    std::string path = directory_.substr(0, 3);
    add(dos::lower(path), path, 0, open);
    int lvl = 0;
    std::size_t start = 3;
    // For "C:\PROJ\SUB" the rows are "c:\" at level 0, PROJ at 1 and SUB at 2; the subdirectories
    // that follow get level 3.
    while (start < directory_.size()) {
        std::size_t end = directory_.find('\\', start);
        if (end == std::string::npos) end = directory_.size();
        const std::string part = directory_.substr(start, end - start);
        path = addBackslash(path) + part;
        add(part, path, ++lvl, open);
        start = end + 1;
    }
    // Taken before the subdirectories are added, so it is the row of the directory itself, which
    // is selected at the end.
    const int current = count() - 1;

    for (const auto& rec : dos::findAll(addBackslash(directory_) + "*.*", dos::faDirectory))
        if (rec.attr & dos::faDirectory) add(rec.name, addBackslash(directory_) + rec.name, lvl + 1, closed);
    setCurrentRow(current);
}

std::string TDirectoryListBox::itemPath(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? it->data(PathRole).toString().toStdString() : std::string();
}

int TDirectoryListBox::level(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? it->data(LevelRole).toInt() : -1;
}

void TDirectoryListBox::openItem(int row)
{
    // itemPath returns a copy, which matters because setDirectory rebuilds the list and deletes
    // the item the path came from.
    if (item(row)) setDirectory(itemPath(row));
}

void TDirectoryListBox::setDirLabel(QLabel* label)
{
    dirLabel_ = label;
    updateLinks();
}

void TDirectoryListBox::setFileList(TFileListBox* list)
{
    fileList_ = list;
    updateLinks();
}

void TDirectoryListBox::setItemHeight(int h)
{
    // The cast relies on the delegate installed by the constructor; another kind of delegate must
    // not be set on this list.
    static_cast<ItemDelegate*>(itemDelegate())->itemHeight = h;
    doItemsLayout();
}

void TDirectoryListBox::updateLinks()
{
    if (dirLabel_) dirLabel_->setText(minimizeName(directory_, dirLabel_->fontMetrics(), dirLabel_->width()));
    if (fileList_) fileList_->setDirectory(directory_);
}

QString TDirectoryListBox::minimizeName(const std::string& path, const QFontMetrics& metrics, int width)
{
    const QString full = qs(path);
    if (width <= 0 || metrics.horizontalAdvance(full) <= width || path.size() < 3) return full;
    std::vector<std::string> parts;
    std::size_t start = 3;
    while (start < path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    // The last component is always kept, so with fewer than two there is nothing to replace by
    // dots.
    if (parts.size() < 2) return full;
    QString shortest;
    // Drops one more leading directory per round until the text fits. "C:\A\B\D" is tried as
    // "C:\...\B\D" and then as "C:\...\D"; the last form is returned even if it is still too wide.
    for (std::size_t first = 1; first < parts.size(); ++first) {
        std::string s = path.substr(0, 2) + "\\...";
        for (std::size_t i = first; i < parts.size(); ++i) s += '\\' + parts[i];
        shortest = qs(s);
        if (metrics.horizontalAdvance(shortest) <= width) break;
    }
    return shortest;
}

// ---- file list box --------------------------------------------------------------

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new ItemDelegate(this));
    std::string start = dos::currentDirectory();
    if (!dos::directoryExists(start)) start = rootOf(dos::currentDrive());
    setDirectory(start);
}

// Unlike the directory list, this neither checks that the directory exists nor changes the
// program's current directory.
void TFileListBox::setDirectory(const std::string& path)
{
    directory_ = dos::expand(path);
    reload();
}

void TFileListBox::setMask(const std::string& mask)
{
    mask_ = mask.empty() ? "*.*" : mask;
    reload();
}

void TFileListBox::setMultiSelect(bool on)
{
    setSelectionMode(on ? ExtendedSelection : SingleSelection);
}

void TFileListBox::setShowExecutables(bool on)
{
    executables_ = on;
    reload();
}

void TFileListBox::setShowGlyphs(bool on)
{
    glyphs_ = on;
    reload();
}

void TFileListBox::setItemHeight(int h)
{
    static_cast<ItemDelegate*>(itemDelegate())->itemHeight = h;
    doItemsLayout();
}

void TFileListBox::reload()
{
    clear();
    std::vector<std::string> names;
    auto ordinary = [](const dos::SearchRec& rec) {
        return !(rec.attr & (dos::faDirectory | dos::faHidden | dos::faVolumeID));
    };
    // Each mask is searched separately, so a file matching two of them is collected twice, as is
    // an executable that also matches a mask.
    for (const auto& mask : ui::splitMasks(mask_))
        for (const auto& rec : dos::findAll(addBackslash(directory_) + mask, 0))
            if (ordinary(rec)) names.push_back(rec.name);
    if (executables_)
        for (const auto& rec : dos::findAll(addBackslash(directory_) + "*.*", 0))
            if (ordinary(rec) && userMayExecute(addBackslash(directory_) + rec.name)) names.push_back(rec.name);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return dos::compareNoCase(a, b) < 0; });
    // unique drops only equal neighbours, so it has to come after the sort.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    const QIcon file = glyphs_ ? documentGlyph() : QIcon();
    for (const auto& n : names) addItem(new QListWidgetItem(file, qs(n)));
}

std::string TFileListBox::fileName(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? it->text().toStdString() : std::string();
}

// The item's text doubles as the file name here and in fileName, so decorating the shown text
// would break the path.
std::string TFileListBox::filePath(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? dos::expand(addBackslash(directory_) + it->text().toStdString()) : std::string();
}

// ---- filter combo box -----------------------------------------------------------

TFilterComboBox::TFilterComboBox(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (fileList_) fileList_->setMask(mask());
        emit changed();
    });
    setFilter("All files (*.*)|*.*");
}

void TFilterComboBox::setFilter(const std::string& filter)
{
    filter_ = filter;
    {
        // The first addItem already makes index 0 current, before its mask is in masks_. With
        // signals live, the file list would be reloaded with a mask from a half-filled table.
        const QSignalBlocker block(this);
        clear();
        masks_.clear();
        for (const auto& e : ui::parseFilter(filter)) {
            std::string joined;
            // Patterns are joined again into one mask, "*.pas" and "*.dfm" into "*.pas;*.dfm",
            // which the file list splits when it reloads.
            for (const auto& p : e.patterns) joined += (joined.empty() ? "" : ";") + p;
            addItem(qs(e.text));
            masks_.push_back(joined);
        }
        setCurrentIndex(masks_.empty() ? -1 : 0);
    }
    // Stands in for the signals blocked above: one mask update and one changed(), even when the
    // new filter equals the old one.
    if (fileList_) fileList_->setMask(mask());
    emit changed();
}

std::string TFilterComboBox::mask() const
{
    const int i = currentIndex();
    // masks_ runs parallel to the combo's items, so entries must be added through setFilter. No
    // choice or an empty pattern gives "*.*".
    return i >= 0 && i < static_cast<int>(masks_.size()) && !masks_[i].empty() ? masks_[i] : "*.*";
}

void TFilterComboBox::setFileList(TFileListBox* list)
{
    fileList_ = list;
    if (fileList_) fileList_->setMask(mask());
}
