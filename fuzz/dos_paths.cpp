// DOS path folding and resolution on arbitrary texts, over a tree with
// nested drive roots, a link out of the drive and link cycles: an expanded
// path is full and folded and never climbs above its drive's root, its host
// path lies under the drive's host root (also as the C string the host
// sees), host and DOS forms map back onto each other, and nothing loops.
#include "fixture.h"

#include "platform/dos/dos.h"

#include <vector>

namespace {

std::string work, cRoot, dRoot;

bool under(std::string_view path, std::string_view root)
{
    if (root == "/") return path.starts_with('/');
    return path == root || (path.starts_with(root) && path[root.size()] == '/');
}

// The host's own reading of a path: up to its first NUL, with "." and ".."
// taken literally as the kernel takes them (without following links).
std::string hostView(const std::string& host)
{
    const std::string c = host.substr(0, host.find('\0'));
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= c.size()) {
        const std::size_t j = std::min(c.find('/', i), c.size());
        const std::string part = c.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

void checkExpanded(const std::string& e, const std::string& from)
{
    fuzz::check(e.size() >= 3 && dos::hasDrive(e) && e[2] == '\\' && e[0] >= 'A' && e[0] <= 'Z',
                "not a full path: " + e + " from " + from);
    fuzz::check(e.find('/') == std::string::npos, "a slash is left: " + e);
    if (e.size() > 3) {
        fuzz::check(e.back() != '\\', "trailing backslash: " + e);
        std::size_t start = 3;
        while (start <= e.size()) {
            const std::size_t end = std::min(e.find('\\', start), e.size());
            const std::string_view c = std::string_view(e).substr(start, end - start);
            fuzz::check(!c.empty() && c != "." && c != "..", "not folded: " + e + " from " + from);
            start = end + 1;
        }
    }
    fuzz::check(dos::expand(e) == e, "expanding again changes " + e);
}

void checkResolved(const std::string& path)
{
    const std::string e = dos::expand(path);
    checkExpanded(e, path);
    const auto root = dos::driveRoot(e[0]);
    const std::string host = dos::toHost(path);
    if (!root) {
        fuzz::check(host.empty(), "an unmapped drive gave a host path: " + e);
        return;
    }
    if (host.empty()) return;   // a name the host cannot hold
    fuzz::check(under(host, *root), "host path " + host + " is outside " + *root);
    fuzz::check(under(hostView(host), *root), "the host reads " + host + " outside " + *root);
    const std::string back = dos::fromHost(host);
    fuzz::check(!back.empty(), "no DOS form for " + host);
    fuzz::check(dos::toHost(back) == host, "host path " + host + " maps back as " + dos::toHost(back));
    // The host spelling of found components may differ only in case.
    if (back[0] == e[0]) fuzz::check(dos::equalsNoCase(back, e), "round trip of " + e + " gave " + back);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    work = fuzz::makeWorkDirectory();
    cRoot = work + "/c";
    dRoot = cRoot + "/Nested";   // D's root lies inside C's
    for (const char* d : {"/A/B", "/Mixed", "/Nested/Deep"}) fuzz::makeDirectory(cRoot + d);
    fuzz::writeFile(cRoot + "/A/B/FILE.TXT", "x");
    fuzz::writeFile(cRoot + "/Mixed/CaSe.TxT", "x");
    fuzz::writeFile(cRoot + "/Mixed/case.txt", "x");
    fuzz::writeFile(cRoot + "/Mixed/.hidden", "x");
    fuzz::makeSymlink(".", cRoot + "/LOOP");
    fuzz::makeSymlink("..", cRoot + "/UP");         // out of the drive
    fuzz::makeSymlink("/", cRoot + "/A/ROOT");
    fuzz::makeSymlink("CYC2", cRoot + "/CYC1");
    fuzz::makeSymlink("CYC1", cRoot + "/CYC2");
    fuzz::makeSymlink("../../LOOP", cRoot + "/A/B/BACK");
    fuzz::mapDrives("C=" + cRoot + ";D=" + dRoot + ";E=" + work + "/missing");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Bytes in(data, size);
    const std::uint8_t op = in.byte();
    const std::string path = in.piece();
    const std::string other = in.rest();

    if (op & 1) {
        // From another current directory, wherever that is.
        dos::changeDirectory(other);
        checkExpanded(dos::currentDirectory(), "the current directory");
        for (char d : {'C', 'D', 'E', 'Q'}) checkExpanded(dos::currentDirectory(d), "a current directory");
    }
    checkResolved(path);
    checkResolved(other);
    if (op & 2) {
        for (const auto& rec : dos::findAll(path, dos::faAnyFile))
            fuzz::check(dos::matchesPattern(rec.name, dos::fileNamePart(path)), "found " + rec.name);
        dos::stat(path);
        dos::fileExists(path);
        dos::directoryExists(path);
    }
    if (op & 4) {
        const std::string name = dos::fileNamePart(path);
        const std::string pattern = dos::fileNamePart(other);
        const bool m = dos::matchesPattern(name, pattern);
        fuzz::check(m == dos::matchesPattern(dos::upper(name), dos::lower(pattern)), "case changes a match");
        if (!name.empty()) {
            fuzz::check(dos::matchesPattern(name, "*") && dos::matchesPattern(name, "*.*"), "* misses " + name);
            if (name.find_first_of("*?") == std::string::npos)
                fuzz::check(dos::matchesPattern(name, name), name + " does not match itself");
        }
    }
    if (op & 1) dos::changeDirectory("C:\\");
    return 0;
}
