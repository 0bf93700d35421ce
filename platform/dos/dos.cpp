// Drive table, DOS paths, case-insensitive lookup, directory search, disks.
#include "platform/dos/dos.h"

#include "platform/dos/listing.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory_resource>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace dos {
namespace {

struct State {
    bool loaded = false;
    std::vector<Drive> drives;               // in letter order
    std::vector<std::string> physicalRoots;  // per drive: its root with links resolved, if that differs
    std::array<std::string, 26> current{};   // per drive: current directory as a DOS path, empty = root
    char drive = 'C';
};

State& rawState()
{
    static State s;
    return s;
}

State& state()
{
    State& s = rawState();
    if (!s.loaded) reloadDrives();
    return s;
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

char foldChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

char upperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Adds the components of `text` to `parts`, folding "." and "..";
// ".." never climbs above the root.
template <typename Parts, typename IsSep>
void addComponents(Parts& parts, std::string_view text, IsSep isSep)
{
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t j = i;
        while (j < text.size() && !isSep(text[j])) ++j;
        const std::string_view c = text.substr(i, j - i);
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        i = j + 1;
    }
}

std::string hostWorkingDirectory()
{
    std::vector<char> buf(PATH_MAX);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

// Absolute, "." and ".." folded, no doubled or trailing '/' (except "/").
std::string normalizeHost(std::string_view path)
{
    std::string base;
    std::vector<std::string_view> parts;
    if (path.empty() || path.front() != '/') {
        base = hostWorkingDirectory();
        addComponents(parts, base, [](char c) { return c == '/'; });
    }
    addComponents(parts, path, [](char c) { return c == '/'; });
    std::string out;
    for (const auto& p : parts) {
        out += '/';
        out += p;
    }
    return out.empty() ? "/" : out;
}

void appendHost(std::string& host, std::string_view name)
{
    if (host.empty() || host.back() != '/') host += '/';
    host += name;
}

bool isUnderRoot(std::string_view path, std::string_view root)
{
    if (root == "/") return true;
    return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

int driveIndex(char letter)
{
    letter = upperChar(letter);
    return (letter >= 'A' && letter <= 'Z') ? letter - 'A' : -1;
}

std::string homeDirectory()
{
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// The name `comp` has in host directory `dir`: the exact name if it exists,
// else the first case-insensitive match in name order. Without `probe`, a
// name no cached listing answers for is taken as spelled, for a caller whose
// own system call on it tells whether it exists.
// `type` receives the entry's type where a searchable listing answered
// (DT_UNKNOWN otherwise); `stamped` turns true where a listing checked by
// stat stamp answered, whose changes are not reported.
// `answered` receives the listing that answered, if one did.
std::optional<std::string> lookup(const std::string& dir, std::string_view comp, bool probe = true,
                                  unsigned char* type = nullptr, bool* stamped = nullptr,
                                  const detail::Listing** answered = nullptr)
{
    const auto fromListing = [&](const detail::Listing& l) {
        if (stamped && !l.notified) *stamped = true;
        if (answered) *answered = &l;
        return l.find(comp, type && l.searchable ? type : nullptr);
    };
    if (type) *type = DT_UNKNOWN;
    if (answered) *answered = nullptr;
    if (const detail::Listing* l = detail::cachedListing(dir)) return fromListing(*l);
    if (!probe) return std::string(comp);
    std::string exact = dir;
    appendHost(exact, comp);
    // A directory kept by change notification is there under that name.
    if (detail::isWatchedDirectory(exact)) return std::string(comp);
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) detail::watchDirectory(exact);
        return std::string(comp);
    }
    if (errno != ENOENT) return std::nullopt;
    if (const detail::Listing* l = detail::listing(dir)) return fromListing(*l);
    return std::nullopt;
}

struct Resolved {
    bool mapped = false;
    std::string host;
    std::string dos;            // expanded, components spelled as found on the host
    bool exists = true;         // every component was found
    bool parentExists = true;   // every component but the last was found
    // The last component's type where a listing told it, else DT_UNKNOWN.
    unsigned char type = DT_UNKNOWN;
};

// Directories resolved lately, by their expanded DOS text; all of them stand
// while no change is reported (detail::changeCount() stays the same).
struct KnownDirectories {
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Directory {
        std::string host;
        std::string dos;   // as found on the host
        // Its listing once one answered: kept current by notification, it
        // stays in place while no change is reported.
        const detail::Listing* listing = nullptr;
    };
    std::uint64_t changes = 0;
    std::unordered_map<std::string, Directory, TextHash, std::equal_to<>> byText;
};

// Enough for the directories of one project.
constexpr std::size_t kKnownDirectories = 64;

KnownDirectories& knownDirectories()
{
    static KnownDirectories d;
    return d;
}

Resolved resolve(std::string_view dosPath, bool probeLast = true)
{
    detail::refresh();
    const std::string full = expand(dosPath);
    // No host name holds a NUL, and the host would read the path only up to
    // it: "C:\..<NUL>" would name the directory above C's root.
    if (full.find('\0') != std::string::npos) return {};
    const auto root = driveRoot(full[0]);
    if (!root) return {};
    Resolved r;
    r.mapped = true;
    r.host = *root;
    r.dos = full.substr(0, 3);
    // Paths are short: their components fit on the stack.
    std::array<std::byte, 48 * sizeof(std::string_view)> space;
    std::pmr::monotonic_buffer_resource arena(space.data(), space.size());
    std::pmr::vector<std::string_view> comps(&arena);
    addComponents(comps, std::string_view(full).substr(3), isSeparator);
    // Paths in a row mostly share a few directories: one resolved lately
    // stands while no change was reported since.
    KnownDirectories& known = knownDirectories();
    if (const std::uint64_t changes = detail::changeCount(); known.changes != changes) {
        known.byText.clear();
        known.changes = changes;
    }
    std::size_t first = 0;
    std::string_view dirText;
    bool stamped = false;
    KnownDirectories::Directory* dir = nullptr;
    if (comps.size() >= 2) {
        dirText = std::string_view(full).substr(0, full.size() - comps.back().size() - 1);
        if (const auto it = known.byText.find(dirText); it != known.byText.end()) {
            dir = &it->second;
            r.host = dir->host;
            r.dos = dir->dos;
            first = comps.size() - 1;
        }
    }
    if (dir && dir->listing) {
        r.parentExists = true;
        const std::string_view last = comps.back();
        auto found = dir->listing->find(last, dir->listing->searchable ? &r.type : nullptr);
        if (!found) r.exists = false;
        const std::string_view name = found ? std::string_view(*found) : last;
        appendHost(r.host, name);
        r.dos += '\\';
        r.dos += name;
        return r;
    }
    for (std::size_t i = first; i < comps.size(); ++i) {
        if (i + 1 == comps.size()) {
            r.parentExists = r.exists;
            // Only a way through watched directories is sure to report a change.
            if (first == 0 && i > 0 && r.exists && !stamped && detail::isWatchedDirectory(r.host)) {
                if (known.byText.size() >= kKnownDirectories) known.byText.clear();
                known.byText.insert_or_assign(std::string(dirText), KnownDirectories::Directory{r.host, r.dos});
            }
        }
        std::string name(comps[i]);
        if (r.exists) {
            const bool last = i + 1 == comps.size();
            const detail::Listing* answered = nullptr;
            if (auto found = lookup(r.host, comps[i], probeLast || !last, last ? &r.type : nullptr, &stamped, &answered))
                name = std::move(*found);
            else r.exists = false;
            if (dir && answered && answered->notified) dir->listing = answered;
        }
        appendHost(r.host, name);
        if (i > 0) r.dos += '\\';
        r.dos += name;
    }
    return r;
}

} // namespace

Located locate(std::string_view path, bool spelledLast)
{
    Resolved r = resolve(path, !spelledLast);
    return {r.mapped, std::move(r.host), r.mapped && r.exists, r.mapped && r.parentExists};
}

namespace {

int missingError(const Resolved& r)
{
    return r.parentExists ? FileNotFound : PathNotFound;
}

int hostError(const Resolved& r, int err)
{
    return err == ENOENT ? missingError(r) : errorFromErrno(err);
}

SearchRec record(std::string name, const std::string& host, const struct stat& st)
{
    SearchRec rec;
    rec.mtime = st.st_mtim.tv_sec;
    if (S_ISDIR(st.st_mode)) rec.attr |= faDirectory;
    else rec.size = st.st_size;
    if (!name.empty() && name.front() == '.') rec.attr |= faHidden;
    if (::access(host.c_str(), W_OK) != 0) rec.attr |= faReadOnly;
    rec.name = std::move(name);
    return rec;
}

// '?' stands for one character, so it takes a whole UTF-8 sequence.
std::size_t charLength(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

bool globMatch(std::string_view name, std::string_view pat)
{
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && pat[p] == '?') {
            n += charLength(name, n);
            ++p;
        } else if (p < pat.size() && foldChar(pat[p]) == foldChar(name[n])) {
            ++n;
            ++p;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

} // namespace

// ---- errors -----------------------------------------------------------------------

int errorFromErrno(int err)
{
    switch (err) {
    case 0: return Ok;
    case ENOENT: return FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return PathNotFound;
    case EMFILE:
    case ENFILE: return TooManyOpenFiles;
    case EBADF: return InvalidHandle;
    case ENOMEM: return NotEnoughMemory;
    case EXDEV: return NotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DiskFull;
    case EEXIST: return FileExists;
    case EIO: return WriteFault;
    default: return AccessDenied;   // EACCES, EPERM, EROFS, EISDIR, EBUSY, ETXTBSY, ...
    }
}

std::string errorMessage(int code)
{
    switch (code) {
    case Ok: return "No error";
    case FileNotFound: return "File not found";
    case PathNotFound: return "Path not found";
    case TooManyOpenFiles: return "Too many open files";
    case AccessDenied: return "Access denied";
    case InvalidHandle: return "Invalid file handle";
    case NotEnoughMemory: return "Not enough memory";
    case InvalidDrive: return "Invalid drive";
    case NotSameDevice: return "Not the same drive";
    case NoMoreFiles: return "No more files";
    case WriteFault: return "Write fault";
    case ReadFault: return "Read fault";
    case DiskFull: return "Disk full";
    case FileExists: return "File exists";
    default: return "DOS error " + std::to_string(code);
    }
}

// ---- drive table ----------------------------------------------------------------------

void reloadDrives()
{
    State& s = rawState();
    s = State{};
    s.loaded = true;
    detail::forgetListings();

    std::array<std::string, 26> roots{};
    bool table = false;
    if (const char* env = std::getenv("PELBURY_DRIVES")) {
        std::string_view rest = env;
        while (!rest.empty()) {
            const std::size_t semi = rest.find(';');
            const std::string_view entry = rest.substr(0, semi);
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
            if (entry.size() < 3 || !isLetter(entry[0]) || entry[1] != '=') continue;
            roots[driveIndex(entry[0])] = normalizeHost(entry.substr(2));
            table = true;
        }
    }
    if (!table) {
        if (const std::string home = homeDirectory(); !home.empty()) roots['C' - 'A'] = normalizeHost(home);
    }
    if (roots['Z' - 'A'].empty()) roots['Z' - 'A'] = "/";

    for (int i = 0; i < 26; ++i) {
        if (roots[i].empty()) continue;
        s.drives.push_back({char('A' + i), roots[i]});
        std::string physical;
        if (char* real = ::realpath(roots[i].c_str(), nullptr)) {
            if (roots[i] != real) physical = real;
            std::free(real);
        }
        s.physicalRoots.push_back(std::move(physical));
    }

    s.drive = roots['C' - 'A'].empty() ? s.drives.front().letter : 'C';
    const std::string here = fromHost(hostWorkingDirectory());
    if (!here.empty()) {
        s.drive = here[0];
        if (here.size() > 3) s.current[driveIndex(here[0])] = here;
    }
}

const std::vector<Drive>& drives()
{
    return state().drives;
}

std::optional<std::string> driveRoot(char letter)
{
    letter = upperChar(letter);
    for (const Drive& d : state().drives)
        if (d.letter == letter) return d.root;
    return std::nullopt;
}

// ---- text helpers ---------------------------------------------------------------------

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = upperChar(c);
    return out;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = foldChar(c);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldChar(a[i]) != foldChar(b[i])) return false;
    return true;
}

int compareFolded(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    // Names compared in a sorted list mostly share a long directory part:
    // equal bytes are skipped eight at a time.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
    }
    for (; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const auto x = static_cast<unsigned char>(foldChar(a[i]));
        const auto y = static_cast<unsigned char>(foldChar(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareNoCase(std::string_view a, std::string_view b)
{
    if (const int folded = compareFolded(a, b); folded != 0) return folded;
    const int c = a.compare(b);   // char_traits<char> compares as unsigned char
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string fileNamePart(std::string_view path)
{
    const std::size_t i = path.find_last_of("\\/:");
    return std::string(i == std::string_view::npos ? path : path.substr(i + 1));
}

std::string directoryPart(std::string_view path)
{
    const std::size_t i = path.find_last_of("\\/:");
    return i == std::string_view::npos ? std::string() : std::string(path.substr(0, i + 1));
}

std::string extensionPart(std::string_view path)
{
    const std::size_t start = path.find_last_of("\\/:");
    const std::string_view name = start == std::string_view::npos ? path : path.substr(start + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

bool hasDrive(std::string_view path)
{
    return path.size() >= 2 && isLetter(path[0]) && path[1] == ':';
}

bool isValidPath(std::string_view path)
{
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*?<>|").find(c) != std::string_view::npos)
            return false;
    return true;
}

// ---- paths ----------------------------------------------------------------------------

namespace {

// Already what expand() would make of it: a drive in capitals, a root, and
// components that are neither empty, "." nor "..". Paths made by the
// program mostly are, and pass through unchanged.
bool isExpanded(std::string_view path)
{
    if (path.size() < 3 || path[0] < 'A' || path[0] > 'Z' || path[1] != ':' || path[2] != '\\') return false;
    std::size_t start = 3;
    while (start < path.size()) {
        std::size_t end = start;
        while (end < path.size() && path[end] != '\\') {
            if (path[end] == '/') return false;
            ++end;
        }
        const std::string_view c = path.substr(start, end - start);
        if (c.empty() || c == "." || c == "..") return false;
        if (end == path.size()) break;
        start = end + 1;
        if (start == path.size()) return false;   // a trailing separator
    }
    return true;
}

} // namespace

std::string expand(std::string_view path)
{
    if (isExpanded(path)) return std::string(path);
    const State& s = state();
    char drive = s.drive;
    if (hasDrive(path)) {
        drive = upperChar(path[0]);
        path.remove_prefix(2);
    }
    std::array<std::byte, 48 * sizeof(std::string_view)> space;
    std::pmr::monotonic_buffer_resource arena(space.data(), space.size());
    std::pmr::vector<std::string_view> parts(&arena);
    std::string base;
    if (path.empty() || !isSeparator(path.front())) {
        base = currentDirectory(drive);
        addComponents(parts, std::string_view(base).substr(3), isSeparator);
    }
    addComponents(parts, path, isSeparator);
    std::string out{drive, ':', '\\'};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '\\';
        out += parts[i];
    }
    return out;
}

std::string toHost(std::string_view dosPath)
{
    Resolved r = resolve(dosPath);
    return r.mapped ? std::move(r.host) : std::string();
}

std::string fromHost(std::string_view hostPath)
{
    const State& s = state();
    const std::string path = normalizeHost(hostPath);
    const Drive* best = nullptr;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < s.drives.size(); ++i) {
        for (const std::string* root : {&s.drives[i].root, &s.physicalRoots[i]}) {
            if (root->empty() || !isUnderRoot(path, *root)) continue;
            const std::size_t length = *root == "/" ? 0 : root->size();
            if (!best || length > bestLength) {
                best = &s.drives[i];
                bestLength = length;
            }
        }
    }
    if (!best) return {};
    std::string out{best->letter, ':', '\\'};
    std::string_view rest = std::string_view(path).substr(bestLength);
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    for (const char c : rest) out += c == '/' ? '\\' : c;
    return out;
}

std::string fromArgument(std::string_view arg)
{
    return hasDrive(arg) ? expand(arg) : fromHost(arg);
}

// ---- current drive and directory ------------------------------------------------------------

char currentDrive()
{
    return state().drive;
}

std::string currentDirectory(char drive)
{
    const State& s = state();
    if (drive == 0) drive = s.drive;
    const int i = driveIndex(drive);
    if (i < 0) return {};
    if (!s.current[i].empty()) return s.current[i];
    return std::string{char('A' + i), ':', '\\'};
}

int changeDirectory(std::string_view path)
{
    if (path.empty()) return PathNotFound;
    const Resolved r = resolve(path);
    if (!r.mapped) return InvalidDrive;
    struct stat st {};
    if (!r.exists || ::stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return PathNotFound;
    State& s = state();
    const int i = driveIndex(r.dos[0]);
    s.current[i] = r.dos.size() > 3 ? r.dos : std::string();
    s.drive = r.dos[0];
    return Ok;
}

// ---- attributes and directory search ----------------------------------------------------------

bool matchesPattern(std::string_view name, std::string_view pattern)
{
    if (globMatch(name, pattern)) return true;
    // "NAME.*" also finds NAME without an extension, and "NAME." finds only that.
    if (name.find('.') != std::string_view::npos) return false;
    if (pattern.ends_with(".*")) return globMatch(name, pattern.substr(0, pattern.size() - 2));
    if (pattern.ends_with('.')) return globMatch(name, pattern.substr(0, pattern.size() - 1));
    return false;
}

namespace {

// The search itself; stops after `limit` matches (0: no limit).
std::vector<SearchRec> search(std::string_view pattern, std::uint8_t attrMask, std::size_t limit)
{
    std::vector<SearchRec> out;
    if (attrMask == faVolumeID) return out;   // a volume label only, and there is none
    const std::string namePattern = fileNamePart(pattern);
    const Resolved dir = resolve(directoryPart(pattern));
    if (!dir.mapped || !dir.exists || namePattern.empty()) return out;
    const detail::Listing* l = detail::listing(dir.host);
    if (!l) return out;
    for (const std::string& name : l->names) {
        if (!matchesPattern(name, namePattern)) continue;
        std::string host = dir.host;
        appendHost(host, name);
        struct stat st {};
        if (::stat(host.c_str(), &st) != 0) continue;   // a dangling link names nothing
        SearchRec rec = record(name, host, st);
        if (rec.attr & (faHidden | faSysFile | faDirectory) & ~attrMask) continue;
        out.push_back(std::move(rec));
        if (limit && out.size() == limit) break;
    }
    return out;
}

} // namespace

std::vector<SearchRec> findAll(std::string_view pattern, std::uint8_t attrMask)
{
    return search(pattern, attrMask, 0);
}

std::optional<SearchRec> findFirst(std::string_view pattern, std::uint8_t attrMask)
{
    const std::string namePattern = fileNamePart(pattern);
    if (attrMask != faVolumeID && !namePattern.empty() && namePattern != "." && namePattern != ".."
        && namePattern.find_first_of("*?") == std::string::npos) {
        // One plain name: the lookup finds the same entry a search of the whole
        // directory would (exact name first, then the first match in name order).
        auto rec = stat(pattern);
        if (!rec || (rec->attr & (faHidden | faSysFile | faDirectory) & ~attrMask)) return std::nullopt;
        return rec;
    }
    auto first = search(pattern, attrMask, 1);
    if (first.empty()) return std::nullopt;
    return std::move(first.front());
}

std::optional<SearchRec> stat(std::string_view path)
{
    const Resolved r = resolve(path);
    if (!r.mapped || !r.exists) return std::nullopt;
    struct stat st {};
    if (::stat(r.host.c_str(), &st) != 0) return std::nullopt;
    return record(r.dos.size() > 3 ? fileNamePart(r.dos) : std::string(), r.host, st);
}

bool fileExists(std::string_view path)
{
    const Resolved r = resolve(path);
    if (!r.mapped || !r.exists) return false;
    // The listing knows ordinary files and directories; links and the rest
    // are told by where they lead.
    if (r.type == DT_DIR) return false;
    const std::string name = r.dos.size() > 3 ? fileNamePart(r.dos) : std::string();
    if (!name.empty() && name.front() == '.') return false;
    if (r.type == DT_REG) return true;
    // A device, a FIFO or a socket is no file to read or copy.
    struct stat st {};
    return ::stat(r.host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::int64_t fileSize(std::string_view path)
{
    const Resolved r = resolve(path);
    if (!r.mapped || !r.exists) return -1;
    struct stat st {};
    if (::stat(r.host.c_str(), &st) != 0) return -1;
    return S_ISDIR(st.st_mode) ? 0 : st.st_size;
}

std::vector<std::int64_t> fileSizes(const std::vector<std::string>& paths)
{
    std::vector<std::int64_t> sizes(paths.size(), -1);
    std::vector<std::string> hosts(paths.size());
    // A name no listing answers for is stat'ed as spelled; only one not
    // found so is looked for without regard to case, afterwards.
    std::vector<char> spelled(paths.size(), 0);
    const ReadBatch batch;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Resolved r = resolve(paths[i], false);
        if (r.mapped && r.exists) hosts[i] = std::move(r.host);
    }
    const auto sizeOf = [&](std::size_t i) {
        struct stat st {};
        if (::stat(hosts[i].c_str(), &st) == 0) sizes[i] = S_ISDIR(st.st_mode) ? 0 : st.st_size;
        else spelled[i] = errno == ENOENT;
    };
    const auto statRange = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (!hosts[i].empty()) sizeOf(i);
    };
    const auto lookAgain = [&] {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (!spelled[i]) continue;
            Resolved r = resolve(paths[i]);
            if (!r.mapped || !r.exists || r.host == hosts[i]) continue;
            hosts[i] = std::move(r.host);
            sizeOf(i);
        }
    };
    // Starting a thread costs about as much as a few dozen stats.
    constexpr std::size_t kPerThread = 512;
    const std::size_t threads =
        std::min<std::size_t>({usableProcessors(), 8, paths.size() / kPerThread + 1});
    const std::size_t share = (paths.size() + threads - 1) / threads;
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t from = std::min(paths.size(), t * share), to = std::min(paths.size(), (t + 1) * share);
        try {
            workers.emplace_back(statRange, from, to);
        } catch (const std::system_error&) {
            statRange(from, to);   // no thread to be had: this one does that share
        }
    }
    statRange(0, std::min(paths.size(), share));
    for (std::jthread& w : workers) w.join();
    lookAgain();
    return sizes;
}

ReadBatch::ReadBatch()
{
    detail::beginBatch();
}

ReadBatch::~ReadBatch()
{
    detail::endBatch();
}

void ReadBatch::recheck()
{
    detail::recheckBatch();
}

bool directoryExists(std::string_view path)
{
    const auto rec = stat(path);
    return rec && (rec->attr & faDirectory);
}

// ---- directories and disks ------------------------------------------------------------------

int makeDirectory(std::string_view path)
{
    const Resolved r = resolve(path);
    if (!r.mapped) return InvalidDrive;
    if (::mkdir(r.host.c_str(), 0777) != 0) return errno == ENOENT ? PathNotFound : errorFromErrno(errno);
    return Ok;
}

int makeDirectories(std::string_view path)
{
    const std::string full = expand(path);
    if (directoryExists(full)) return Ok;
    const std::string parent = directoryPart(full);
    // "C:\" has no parent to make; a drive's root is there or the drive is not.
    if (parent.size() > 3) {
        if (const int rc = makeDirectories(parent.substr(0, parent.size() - 1)); rc != Ok) return rc;
    }
    const int rc = makeDirectory(full);
    return rc == FileExists && directoryExists(full) ? Ok : rc;
}

int removeFile(std::string_view path)
{
    const Resolved r = resolve(path);
    if (!r.mapped) return InvalidDrive;
    if (::unlink(r.host.c_str()) != 0) return hostError(r, errno);
    return Ok;
}

int renameFile(std::string_view from, std::string_view to)
{
    const Resolved source = resolve(from);
    Resolved target = resolve(to);
    if (!source.mapped || !target.mapped) return InvalidDrive;
    if (!source.exists) return missingError(source);
    // The target found the source itself under another spelling: a change of
    // letter case, which takes the spelling asked for.
    if (target.host == source.host) {
        const std::string asked = fileNamePart(expand(to));
        target.host = target.host.substr(0, target.host.rfind('/') + 1) + asked;
    }
    if (::rename(source.host.c_str(), target.host.c_str()) != 0)
        return errno == ENOENT ? PathNotFound : errorFromErrno(errno);
    return Ok;
}

std::int64_t diskFree(int drive)
{
    char letter = currentDrive();
    if (drive != 0) {
        if (drive < 1 || drive > 26) return -1;
        letter = char('A' + drive - 1);
    }
    const auto root = driveRoot(letter);
    if (!root) return -1;
    struct statvfs vfs {};
    const std::string here = toHost(currentDirectory(letter));
    if (::statvfs(here.c_str(), &vfs) != 0 && ::statvfs(root->c_str(), &vfs) != 0) return -1;
    const unsigned __int128 bytes = static_cast<unsigned __int128>(vfs.f_bavail) * vfs.f_frsize;
    return bytes > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(bytes);
}

} // namespace dos
