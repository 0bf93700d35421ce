/*
 * Turns a read or write of one INI value into a pass over the whole file: loadFile fetches the
 * bytes, Document splits them into lines, and classify decides what a given line holds. Reads look
 * the key up and fall back to the default; writes let Document::set edit the lines, then join them
 * and replace the file. Document stores plain text and no parsed entries, so an edit leaves
 * nothing stale. The dos functions take DOS paths, so host paths pass through dos::fromHost first.
 */
#include "platform/profile/profile.h"

#include "platform/dos/dos.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace profile {

namespace {

// The UTF-8 byte order mark, split off before parsing: left in place, it would hide a '[' at the
// start of the first line and with it that section.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// What one line of the file holds.
struct Entry {
    enum Kind { Other, Section, Key } kind = Other;
    std::string_view name;
    std::size_t valueBegin = 0;   // Key: offset of the value in the line
    std::size_t valueEnd = 0;
};

// Sorts a line by its first non-blank character, then by '='. Offsets count from the start of the
// untrimmed line, because Document cuts the stored line with them.
Entry classify(std::string_view text)
{
    Entry e;
    const std::string_view t = trim(text);
    if (t.empty() || t.front() == ';') return e;
    if (t.front() == '[') {
        const auto close = t.find(']');
        if (close != std::string_view::npos) {
            e.kind = Entry::Section;
            e.name = trim(t.substr(1, close - 1));
        }
        // An unclosed "[a=b" leaves here as Other, so it neither ends the current section nor
        // counts as a key named "[a".
        return e;
    }
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) return e;
    const std::string_view key = trim(text.substr(0, eq));
    if (key.empty()) return e;
    e.kind = Entry::Key;
    e.name = key;
    // For "Size = 10 " the '=' is at 5, so b moves from 6 to 7 and end from 10 to 9; the value is
    // the two characters from 7. A value of blanks alone ends with b equal to end.
    std::size_t b = eq + 1, end = text.size();
    while (b < end && isBlank(text[b])) ++b;
    while (end > b && isBlank(text[end - 1])) --end;
    e.valueBegin = b;
    e.valueEnd = end;
    return e;
}

// The file as lines, each kept with its own line ending so that untouched
// lines come out byte for byte.
class Document {
public:
    explicit Document(std::string_view bytes)
    {
        if (bytes.starts_with(kBom)) {
            bom_ = kBom;
            bytes.remove_prefix(kBom.size());
        }
        while (!bytes.empty()) {
            const auto nl = bytes.find('\n');
            Line line;
            if (nl == std::string_view::npos) {
                // A last line cut off after its CR: the CR is its line end,
                // completed to CR LF once a line is added after it.
                const bool cr = bytes.ends_with('\r');
                line.text = bytes.substr(0, bytes.size() - (cr ? 1 : 0));
                if (cr) line.eol = "\r";
                bytes = {};
            } else {
                const bool crlf = nl > 0 && bytes[nl - 1] == '\r';
                line.text = bytes.substr(0, crlf ? nl - 1 : nl);
                line.eol = crlf ? "\r\n" : "\n";
                bytes.remove_prefix(nl + 1);
                if (eol_.empty()) eol_ = line.eol;
            }
            lines_.push_back(std::move(line));
        }
        if (eol_.empty()) eol_ = "\n";
    }

    std::string text() const
    {
        std::string out = bom_;
        for (const Line& l : lines_) out += l.text + l.eol;
        return out;
    }

    // An empty optional means no such key, while "key=" yields an empty string; readString returns
    // that empty string rather than the default.
    std::optional<std::string> value(std::string_view section, std::string_view key) const
    {
        const auto header = findSection(section);
        if (!header) return std::nullopt;
        for (std::size_t i = *header + 1; i < lines_.size(); ++i) {
            const Entry e = classify(lines_[i].text);
            if (e.kind == Entry::Section) break;
            if (e.kind == Entry::Key && sameName(e.name, key))
                return lines_[i].text.substr(e.valueBegin, e.valueEnd - e.valueBegin);
        }
        return std::nullopt;
    }

    void set(std::string_view section, std::string_view key, std::string_view value)
    {
        const std::string keyLine = std::string(key) + "=" + std::string(value);
        const auto header = findSection(section);
        if (!header) {
            if (!lines_.empty()) {
                // Without an ending on the old last line, the new header would run on in that same
                // line.
                endLine(lines_.size() - 1);
                if (!trim(lines_.back().text).empty()) lines_.push_back({"", eol_});
            }
            lines_.push_back({"[" + std::string(section) + "]", eol_});
            lines_.push_back({keyLine, eol_});
            return;
        }
        // Starting at the header puts the first key of a section without keys right below it. In
        // "[A]", "x=1", "", "[B]" the last key is at 1, so the new line goes in at 2, before the
        // blank line.
        std::size_t lastKey = *header;
        for (std::size_t i = *header + 1; i < lines_.size(); ++i) {
            const Entry e = classify(lines_[i].text);
            if (e.kind == Entry::Section) break;
            if (e.kind != Entry::Key) continue;
            if (sameName(e.name, key)) {
                std::string& text = lines_[i].text;
                // Keep the user's spelling and spacing up to the old value.
                const std::size_t keep = e.valueBegin < e.valueEnd ? e.valueBegin : text.find('=') + 1;
                // Blanks after the old value go with it: "Size = 10 " set to 20 keeps seven
                // characters and becomes "Size = 20".
                text = text.substr(0, keep) + std::string(value);
                return;
            }
            lastKey = i;
        }
        endLine(lastKey);
        lines_.insert(lines_.begin() + std::ptrdiff_t(lastKey + 1), Line{keyLine, eol_});
    }

private:
    // The last line's ending may also be a lone CR, until endLine completes it.
    struct Line {
        std::string text;   // without its line ending
        std::string eol;    // "\r\n", "\n", or empty on a last line without one
    };

    std::optional<std::size_t> findSection(std::string_view section) const
    {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Entry e = classify(lines_[i].text);
            if (e.kind == Entry::Section && sameName(e.name, section)) return i;
        }
        return std::nullopt;
    }

    // Must run before a line is added after line i. A lone CR gains an LF even when the file's
    // other lines end in LF alone.
    void endLine(std::size_t i)
    {
        if (lines_[i].eol.empty()) lines_[i].eol = eol_;
        else if (lines_[i].eol == "\r") lines_[i].eol = "\r\n";
    }

    std::string bom_;
    std::vector<Line> lines_;
    std::string eol_;   // for lines the program adds
};

// Absent and Unreadable differ for writers: the first lets writeString start from an empty
// document, the second makes it refuse.
enum class Load { Absent, Read, Unreadable };

// Appends to bytes, which may hold part of the file when the result is Unreadable, so the result
// must be checked before the bytes are used.
Load loadFile(const std::string& path, std::string& bytes)
{
    dos::File f;
    const int rc = f.open(path, dos::File::Read);
    if (rc == dos::FileNotFound || rc == dos::PathNotFound) return Load::Absent;
    if (rc != dos::Ok) return Load::Unreadable;
    char buf[4096];
    for (;;) {
        const std::int64_t n = f.read(buf, sizeof buf);
        if (n < 0) return Load::Unreadable;
        if (n == 0) break;
        bytes.append(buf, std::size_t(n));
    }
    return f.close() == dos::Ok ? Load::Read : Load::Unreadable;
}

// A whole number as the old run-time library's Val read it: optional sign,
// then decimal digits, or hexadecimal ones after "$", "0x" or "0X". Only its
// being zero or not matters here; more than 32 bits is not a number.
std::optional<bool> parseFlag(std::string_view s)
{
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    unsigned base = 10;
    if (s.starts_with("$")) {
        base = 16;
        s.remove_prefix(1);
    } else if (s.starts_with("0x") || s.starts_with("0X")) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    unsigned long long v = 0;
    for (char c : s) {
        unsigned d;
        if (c >= '0' && c <= '9') d = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
        else return std::nullopt;
        v = v * base + d;
        // Checking after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit sum cannot wrap. "$100000000" is refused at its ninth digit.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return v != 0;
}

// Makes a host directory and its missing parents through the DOS layer.
bool makeDirectories(const std::filesystem::path& dir)
{
    const std::string dosDir = dos::fromHost(dir.string());
    if (dos::directoryExists(dosDir)) return true;
    const std::filesystem::path parent = dir.parent_path();
    // A root is its own parent, which ends the recursion; missing parents are made before their
    // children.
    if (parent != dir && !makeDirectories(parent)) return false;
    return dos::makeDirectory(dosDir) == dos::Ok || dos::directoryExists(dosDir);
}

// A colon counts too, so "C:APP.INI" is used as a path rather than looked up in the configuration
// directory.
bool hasDirectoryPart(std::string_view name)
{
    return name.find_first_of("/\\:") != std::string_view::npos;
}

} // namespace

namespace {

// An XDG base directory with the program's own directory in it.
std::string userDirectory(const char* variable, const char* fallback)
{
    std::string base;
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/') {   // a relative value is to be ignored
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + fallback;
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/pelbury";
}

} // namespace

std::string configDirectory()
{
    return userDirectory("XDG_CONFIG_HOME", "/.config");
}

std::string cacheDirectory()
{
    return userDirectory("XDG_CACHE_HOME", "/.cache");
}

IniFile::IniFile(std::string fileName) : name_(std::move(fileName))
{
    if (hasDirectoryPart(name_)) {
        path_ = dos::fromArgument(name_);
    } else {
        // ownDir_ stays empty for a name with a directory part; writeString takes that as the sign
        // to make no directories.
        ownDir_ = configDirectory();
        path_ = dos::fromHost(ownDir_ + "/" + name_);
    }
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const
{
    std::string bytes;
    std::optional<std::string> found;
    if (loadFile(path_, bytes) == Load::Read) found = Document(bytes).value(section, key);
    const std::string_view v = found ? std::string_view(*found) : def;
    return std::string(v.substr(0, kMaxValueLength));
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const
{
    std::string bytes;
    if (loadFile(path_, bytes) != Load::Read) return def;
    const auto stored = Document(bytes).value(section, key);
    if (!stored) return def;
    // "yes" is no number and gives def, while "$0" is one and gives false whatever def is.
    return parseFlag(*stored).value_or(def);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    const auto refuse = [this] { throw EIniFileException("Unable to write to " + name_); };
    std::string bytes;
    const Load load = loadFile(path_, bytes);
    // Writing over a file we could not read would lose everything else in it.
    if (load == Load::Unreadable) refuse();
    Document doc(load == Load::Read ? std::string_view(bytes) : std::string_view());
    doc.set(section, key, value.substr(0, value.find_first_of("\r\n")));
    // Done after the read and the edit, so a refused read makes no directory, and before the
    // write, whose temporary file needs the directory to exist.
    if (!ownDir_.empty() && !makeDirectories(ownDir_)) refuse();
    if (dos::writeFileAtomic(path_, doc.text()) != dos::Ok) refuse();
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

} // namespace profile
