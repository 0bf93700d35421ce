#include "platform/dos/drives.h"

#include "platform/dos/errors.h"
#include "platform/dos/internal.h"
#include "platform/dos/listing.h"
#include "platform/dos/text.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory_resource>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

using detail::addComponents;
using detail::isLetter;
using detail::isSeparator;
using detail::resolve;
using detail::Resolved;
using detail::upperChar;

namespace {

struct State {
    bool loaded = false;
    std::vector<Drive> drives;               // in letter order
    std::vector<std::string> physicalRoots;  // per drive: its root with links resolved, if that differs
    std::array<std::string, 26> current{};   // per drive: current directory as a DOS path, empty = root
    char drive = 'C';
    std::vector<std::string> ignored;        // entries of PELBURY_DRIVES that name no drive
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

std::string hostWorkingDirectory()
{
    std::vector<char> buf(PATH_MAX);
    // ERANGE only means the buffer is too small, so it doubles and asks again. Any other failure,
    // such as a working directory that was deleted, falls back to the root.
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

// Absolute, "." and ".." folded, no doubled or trailing '/' (except "/").
std::string normalizeHost(std::string_view path)
{
    // parts holds views, so base has to live until out is built. With the working directory
    // /home/me, "../you//x" becomes /home/you/x.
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

bool isUnderRoot(std::string_view path, std::string_view root)
{
    if (root == "/") return true;
    // The character after the root must be a slash, or /home/mel would count as lying under
    // /home/me.
    return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

int driveIndex(char letter)
{
    letter = upperChar(letter);
    return (letter >= 'A' && letter <= 'Z') ? letter - 'A' : -1;
}

std::string homeDirectory()
{
    // An empty HOME counts as unset and the password database is asked. If that has no entry
    // either, the result is empty and C stays unmapped.
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// Already what expand() would make of it: a drive in capitals, a root, and
// components that are neither empty, "." nor "..". Paths made by the
// program mostly are, and pass through unchanged.
bool isExpanded(std::string_view path)
{
    // The bare root "C:\" passes, since the loop then has nothing to look at. A lower-case drive
    // letter fails, so that expand() raises it.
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
            if (entry.empty()) continue;   // ";;" or a trailing ';'
            if (entry.size() < 3 || !isLetter(entry[0]) || entry[1] != '=') {
                s.ignored.emplace_back(entry);
                continue;
            }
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

const std::vector<std::string>& ignoredDriveEntries()
{
    return state().ignored;
}

std::optional<std::string> driveRoot(char letter)
{
    letter = upperChar(letter);
    for (const Drive& d : state().drives)
        if (d.letter == letter) return d.root;
    return std::nullopt;
}

// ---- paths ----------------------------------------------------------------------------

std::string expand(std::string_view path)
{
    // Returns before state() is touched, so a path already in full form does not even load the
    // table.
    if (isExpanded(path)) return std::string(path);
    const State& s = state();
    char drive = s.drive;
    if (hasDrive(path)) {
        drive = upperChar(path[0]);
        path.remove_prefix(2);
    }
    // Short paths need no heap allocation for their parts; when the space runs out, the arena
    // turns to the default allocator.
    std::array<std::byte, 48 * sizeof(std::string_view)> space;
    std::pmr::monotonic_buffer_resource arena(space.data(), space.size());
    std::pmr::vector<std::string_view> parts(&arena);
    std::string base;
    if (path.empty() || !isSeparator(path.front())) {
        base = currentDirectory(drive);
        // Drops the "C:\" that currentDirectory() puts in front. With C at C:\PROJ, "C:NAME"
        // yields the parts PROJ and NAME, hence C:\PROJ\NAME.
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

std::string fromHost(std::string_view hostPath)
{
    const State& s = state();
    const std::string path = normalizeHost(hostPath);
    const Drive* best = nullptr;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < s.drives.size(); ++i) {
        for (const std::string* root : {&s.drives[i].root, &s.physicalRoots[i]}) {
            if (root->empty() || !isUnderRoot(path, *root)) continue;
            // The root "/" counts as length 0, so a more specific drive beats it and the slash in
            // front of the rest is kept for the step below. On equal lengths the earlier letter
            // stays.
            const std::size_t length = *root == "/" ? 0 : root->size();
            if (!best || length > bestLength) {
                best = &s.drives[i];
                bestLength = length;
            }
        }
    }
    if (!best) return {};
    std::string out{best->letter, ':', '\\'};
    // For D=/mnt/usb, /mnt/usb/Src/a.pas leaves /Src/a.pas, which becomes D:\Src\a.pas.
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
    // expand() would read an empty path as the current directory; here it is an error.
    if (path.empty()) return PathNotFound;
    const Resolved r = resolve(path);
    if (!r.mapped) return InvalidDrive;
    struct stat st {};
    if (!r.exists || ::stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return PathNotFound;
    // Nothing is changed before this point, so a failed call leaves the current drive and
    // directory as they were.
    State& s = state();
    const int i = driveIndex(r.dos[0]);
    s.current[i] = r.dos.size() > 3 ? r.dos : std::string();
    s.drive = r.dos[0];
    return Ok;
}

} // namespace dos
