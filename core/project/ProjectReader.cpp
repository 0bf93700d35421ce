#include "core/project/ProjectReader.h"

#include "core/helpers/Helpers.h"
#include "resources/strings.h"

#include <algorithm>
#include <span>

namespace {

constexpr char kCtrlZ = 26;
constexpr std::size_t kReadBlock = 16 * 1024;

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::string projectDirectory(std::string_view projectPath)
{
    return dos::directoryPart(dos::expand(projectPath));   // ends in '\'
}

} // namespace

std::string EntryText(std::string_view path)
{
    return cut(dos::upper(dos::expand(path)), kEntryLength);
}

// ---- text lines ---------------------------------------------------------------------

void TextLineReader::open(const std::string& path)
{
    path_ = path;
    pos_ = len_ = 0;
    atEnd_ = false;
    if (const int rc = file_.open(path, dos::File::Read); rc != dos::Ok)
        throw EFOpenError("Cannot open file " + path + ": " + dos::errorMessage(rc));
    buf_.resize(kReadBlock);
}

void TextLineReader::close()
{
    file_.close();
}

void TextLineReader::fill()
{
    pos_ = len_ = 0;
    if (atEnd_ || !file_.isOpen()) {
        atEnd_ = true;
        return;
    }
    const std::int64_t n = file_.read(buf_.data(), std::int64_t(buf_.size()));
    if (n < 0) throw EFReadError("Error reading file " + path_ + ": " + dos::errorMessage(file_.lastError()));
    len_ = std::size_t(n);
    if (n == 0) atEnd_ = true;
}

int TextLineReader::peek()
{
    if (pos_ == len_) fill();
    return pos_ < len_ ? static_cast<unsigned char>(buf_[pos_]) : -1;
}

bool TextLineReader::eof()
{
    const int c = peek();
    return c < 0 || c == kCtrlZ;
}

std::string TextLineReader::readLine(std::size_t capacity)
{
    std::string line;
    for (;;) {
        const int c = peek();
        if (c < 0 || c == kCtrlZ) return line;
        ++pos_;
        if (c == '\r') {
            if (peek() == '\n') ++pos_;
            return line;
        }
        if (c == '\n') return line;
        if (line.size() < capacity) line += char(c);
    }
}

// ---- names --------------------------------------------------------------------------

std::vector<std::string> UnitNames(std::string_view line)
{
    std::vector<std::string> names;
    std::size_t marker = line.find(" in ");
    while (marker != std::string_view::npos) {
        // The character right after the first marker is the opening apostrophe
        // of a well-formed entry; whatever it is, it is not part of the name.
        const std::size_t start = marker + 5;
        const std::string_view rest = start < line.size() ? line.substr(start) : std::string_view();
        const std::size_t close = rest.find('\'');
        names.emplace_back(rest.substr(0, close));
        if (close == std::string_view::npos) break;
        // Later entries are taken only as they are written in a uses clause,
        // so that a comment or a string further on names nothing.
        marker = line.find(" in '", start + close + 1);
    }
    return names;
}

std::string CompleteIn(std::string_view name, const std::string& dir)
{
    const char drive = dir.empty() ? dos::currentDrive() : dir[0];
    std::string joined;
    if (dos::hasDrive(name) && dos::upper(name.substr(0, 1))[0] != drive) {
        joined = name;   // another drive: its own current directory
    } else {
        const std::string_view rest = dos::hasDrive(name) ? name.substr(2) : name;
        if (!rest.empty() && isSeparator(rest.front())) joined = std::string{drive, ':'} + std::string(rest);
        else joined = dir + std::string(rest);
    }
    return EntryText(joined);
}

namespace {

// True for a name below a directory with nothing to fold.
bool isPlainRelative(std::string_view name)
{
    if (name.find(':') != std::string_view::npos) return false;
    for (;;) {
        const std::size_t end = std::min(name.find_first_of("\\/"), name.size());
        const std::string_view part = name.substr(0, end);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == name.size()) return true;
        name.remove_prefix(end + 1);
    }
}

} // namespace

std::string CompleteBelow(std::string_view name, const std::string& dir)
{
    if (!isPlainRelative(name)) return CompleteIn(name, dir);
    std::string full = dir + dos::upper(name);
    std::replace(full.begin() + std::ptrdiff_t(dir.size()), full.end(), '/', '\\');
    if (full.size() > kEntryLength) full.resize(kEntryLength);
    return full;
}

std::string CompleteName(std::string_view name, std::string_view projectPath)
{
    return CompleteIn(name, projectDirectory(projectPath));
}

std::string ChangeExtension(std::string_view path, std::string_view extension)
{
    const std::string old = dos::extensionPart(path);
    return std::string(path.substr(0, path.size() - old.size())) + std::string(extension);
}

// ---- what a scan misses ----------------------------------------------------------------

std::string MissingWhere(const MissingFile& missing)
{
    const bool package = missing.kind == MissingFile::Package;
    std::string text = package ? "package " + missing.name : missing.name;
    if (missing.namedIn.empty()) return text;
    std::string where = missing.namedIn;
    if (missing.line > 0) where += " line " + std::to_string(missing.line);
    if (missing.kind == MissingFile::Unknown) return text + " (" + where + ")";
    return text + (package ? ", required by " : ", named in ") + where;
}

std::string MissingText(const MissingFile& missing)
{
    switch (missing.kind) {
    case MissingFile::Unknown: return MissingWhere(missing);
    case MissingFile::Package:
        return "The " + MissingWhere(missing) + (missing.namedIn.empty() ? "" : ",")
               + " is found nowhere! Its files are not in the backup list.";
    default: break;
    }
    // The project reader's own words, with where the name comes from.
    return LoadStr(1092) + MissingWhere(missing) + (missing.namedIn.empty() ? "" : ",") + LoadStr(1093);
}

// ---- the scan -----------------------------------------------------------------------

namespace {

// A project's units, each with its form, checked a share at a time with the
// share's stats on several threads; the shares start small (the first miss
// in a directory lists it, which answers for the names after it without a
// stat) and double while no unit is missing. A missing unit's warning may
// wait on the user, who may mend the project meanwhile: the names after it
// are checked afresh, in a share of one unit at first.
class UnitChecks {
public:
    UnitChecks(const ScanTarget& target, dos::ReadBatch& batch) : target_(target), batch_(batch) {}

    void add(std::string unit)
    {
        std::string form = cut(dos::upper(ChangeExtension(unit, ".dfm")), kEntryLength);
        names_.push_back(std::move(unit));
        names_.push_back(std::move(form));
    }

    // Enough units for a share.
    bool full() const { return names_.size() >= 2 * share_; }

    // Every unit added: its entries, or its warning, in the order added.
    void report()
    {
        for (std::size_t from = 0; from < names_.size();) {
            const std::size_t to = std::min(names_.size(), from + 2 * share_);
            const std::vector<char> found = dos::filesExist(std::span(names_).subspan(from, to - from));
            std::size_t i = from;
            for (; i < to; i += 2) {
                if (!found[i - from]) break;
                target_.add(names_[i]);
                if (found[i - from + 1]) target_.add(names_[i + 1]);
            }
            if (i == to) {
                share_ = std::min(2 * share_, kLargestShare);
                from = to;
                continue;
            }
            target_.missing({MissingFile::Unit, names_[i], {}, 0});
            batch_.recheck();
            share_ = 1;
            from = i + 2;
        }
        names_.clear();
    }

private:
    static constexpr std::size_t kFirstShare = 64, kLargestShare = 4096;
    const ScanTarget& target_;
    dos::ReadBatch& batch_;
    std::vector<std::string> names_;   // each unit, then its form
    std::size_t share_ = kFirstShare;
};

} // namespace

void ScanUnits(const std::string& projectPath, const ScanTarget& target, const std::function<void()>& opened)
{
    TextLineReader reader;
    reader.open(projectPath);
    try {
        if (opened) opened();
        const std::string dir = projectDirectory(projectPath);
        dos::ReadBatch batch;
        UnitChecks checks(target, batch);
        try {
            while (!reader.eof()) {
                for (const std::string& unit : UnitNames(reader.readLine(kProjectLineLength)))
                    checks.add(CompleteIn(unit, dir));
                if (checks.full()) checks.report();
            }
        } catch (const EStreamError&) {
            checks.report();   // the lines read before the failure count
            throw;
        }
        checks.report();
    } catch (...) {
        reader.close();
        throw;
    }
    reader.close();
}

void ScanResources(const std::string& projectPath, const ScanTarget& target)
{
    const std::string dir = projectDirectory(projectPath);
    const auto matches = dos::findAll(dir + "*.res", dos::faAnyFile);
    for (std::size_t i = 0; i < matches.size() && i < kMaxResourceFiles; ++i)
        target.add(EntryText(dir + matches[i].name));
}

void ScanOptions(const std::string& projectPath, const ScanTarget& target)
{
    const std::string options = EntryText(ChangeExtension(dos::expand(projectPath), ".opt"));
    if (dos::fileExists(options)) target.add(options);
}

void ScanProject(const std::string& projectPath, bool includeProject, const std::string& projectEntry,
                 const ScanTarget& target, const ScanMoments& moments)
{
    ScanUnits(projectPath, target, moments.opened);
    ScanResources(projectPath, target);
    ScanOptions(projectPath, target);
    if (moments.scanned) moments.scanned();
    if (includeProject) target.add(projectEntry);
}

// ---- exclusion masks ----------------------------------------------------------------

bool IsExcluded(std::string_view entry, const ExclusionMasks& masks)
{
    const std::string extension = dos::extensionPart(entry);
    for (const auto& mask : masks) {
        if (mask.empty()) continue;
        if (extension == dos::upper(mask.str())) return true;
    }
    return false;
}

void RemoveExcluded(SortedStringList& list, const ExclusionMasks& masks)
{
    if (std::all_of(masks.begin(), masks.end(), [](const auto& mask) { return mask.empty(); })) return;
    list.removeIf([&masks](const std::string& entry) { return IsExcluded(entry, masks); });
}
