#include "core/backup/Generations.h"

#include "core/backup/BackupCopies.h"
#include "core/backup/BackupRun.h"
#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace backup {
namespace {

constexpr std::string_view kManifestHeading = "Pelbury dated backup";
constexpr std::size_t kStampLength = 15;   // YYYYMMDD-HHMMSS

std::string projectBase(std::string_view projectFile)
{
    std::string name = dos::fileNamePart(projectFile);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return dos::upper(name);
}

// The stamp of a name of exactly the pattern, or nothing.
std::optional<std::string> stampOf(std::string_view name, std::string_view base, bool archive)
{
    if (archive) {
        if (!name.ends_with(".ZIP")) return std::nullopt;
        name.remove_suffix(4);
    }
    if (name.size() != base.size() + 1 + kStampLength || !name.starts_with(base) || name[base.size()] != '-')
        return std::nullopt;
    const std::string_view stamp = name.substr(base.size() + 1);
    for (std::size_t i = 0; i < stamp.size(); ++i)
        if (i == 8 ? stamp[i] != '-' : (stamp[i] < '0' || stamp[i] > '9')) return std::nullopt;
    return std::string(stamp);
}

// A relative path in a manifest, one line: "%", line breaks and tabs escaped.
std::string escaped(std::string_view path)
{
    std::string out;
    for (const char c : path) {
        if (c == '%' || c == '\n' || c == '\r' || c == '\t') {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[(unsigned char)c >> 4];
            out += hex[(unsigned char)c & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const auto digit = [](char c) { return c >= 'A' ? c - 'A' + 10 : c - '0'; };
        out += char(digit(text[i + 1]) << 4 | digit(text[i + 2]));
        i += 2;
    }
    return out;
}

struct ManifestEntry {
    std::string path;   // relative, '/' between folders
    std::int64_t size = 0;
};
struct Manifest {
    bool keepFolders = false;
    std::vector<ManifestEntry> files;
    std::int64_t bytes = 0;
};

// The manifest of the folder at host path `host`, when it is one this
// program wrote for exactly that folder.
std::optional<Manifest> readManifest(const std::string& host, std::string_view name)
{
    std::ifstream in(host + "/" + std::string(kManifestName), std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kManifestHeading) return std::nullopt;
    if (!std::getline(in, line) || line != "folder " + std::string(name)) return std::nullopt;
    if (!std::getline(in, line) || (line != "layout folders" && line != "layout flat")) return std::nullopt;
    Manifest m;
    m.keepFolders = line == "layout folders";
    while (std::getline(in, line)) {
        if (line == "end") return m;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return std::nullopt;
        ManifestEntry e;
        try {
            e.size = std::stoll(line.substr(0, tab));
        } catch (const std::exception&) {
            return std::nullopt;
        }
        auto path = unescaped(std::string_view(line).substr(tab + 1));
        // Only below the folder: no absolute path, no "..".
        if (!path || path->empty() || path->front() == '/' || ("/" + *path + "/").find("/../") != std::string::npos)
            return std::nullopt;
        e.path = std::move(*path);
        m.bytes += e.size;
        m.files.push_back(std::move(e));
    }
    return std::nullopt;   // no end: not all of it
}

bool readsAsArchive(const std::string& path, DatedBackup& b)
{
    try {
        const OpenArchive members(path);
        for (const zipread::Member& m : members.all()) {
            if (m.name.ends_with('/')) continue;
            ++b.files;
            b.bytes += std::int64_t(m.size);
        }
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace

std::string DatedStamp(std::time_t when)
{
    std::tm t{};
    localtime_r(&when, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &t);
    return text;
}

std::string DatedName(std::string_view projectFile, std::string_view stamp)
{
    return projectBase(projectFile) + "-" + std::string(stamp);
}

std::string FreeDatedName(const std::string& directory, std::string_view projectFile)
{
    for (;;) {
        const std::time_t now = std::time(nullptr);
        const std::string name = DatedName(projectFile, DatedStamp(now));
        const std::string path = AddBackslash(directory) + name;
        if (!dos::stat(path) && !dos::stat(path + ".ZIP")) return name;
        // Taken in this second: the next one's.
        while (std::time(nullptr) == now) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void WriteManifest(const std::string& folder, bool keepFolders)
{
    const std::string root = dos::locate(folder).host;
    std::vector<ManifestEntry> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        files.push_back({std::filesystem::relative(it->path(), root, ec).generic_string(), std::int64_t(it->file_size(ec))});
    }
    if (ec) throw EFCreateError("Cannot create file " + AddBackslash(folder) + std::string(kManifestName) + ": " + ec.message());
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    std::ostringstream text;
    text << kManifestHeading << "\nfolder " << dos::fileNamePart(folder) << "\nlayout "
         << (keepFolders ? "folders" : "flat") << "\n";
    for (const ManifestEntry& e : files) text << e.size << '\t' << escaped(e.path) << '\n';
    text << "end\n";
    const std::string path = AddBackslash(folder) + std::string(kManifestName);
    if (const int rc = dos::writeFileAtomic(path, text.str()); rc != dos::Ok)
        throw EFCreateError("Cannot create file " + path + ": " + dos::errorMessage(rc));
}

namespace {

// A name of exactly the pattern in the directory, not yet known to be ours.
struct Named {
    DatedBackup backup;
    std::string host;   // where it is
    Manifest manifest;  // a folder's, once proved
};

// The names of the project's pattern in `directory`, newest first; nothing
// of them is read yet.
std::vector<Named> namedDated(const std::string& directory, std::string_view projectFile)
{
    const std::string base = projectBase(projectFile);
    const std::string host = dos::locate(directory).host;
    std::vector<Named> out;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(host, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink(ec)) continue;
        const bool folder = it->is_directory(ec);
        if (!folder && !it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        const auto stamp = stampOf(name, base, !folder);
        if (!stamp) continue;
        Named n;
        n.backup.name = name;
        n.backup.path = AddBackslash(directory) + name;
        n.backup.stamp = *stamp;
        n.backup.archive = !folder;
        n.host = it->path().string();
        out.push_back(std::move(n));
    }
    std::sort(out.begin(), out.end(), [](const Named& a, const Named& b) {
        return a.backup.stamp != b.backup.stamp ? a.backup.stamp > b.backup.stamp : a.backup.name > b.backup.name;
    });
    return out;
}

// Whether it is ours, a folder with its manifest or an archive that reads
// as one; what it holds is filled in as it is read.
bool proved(Named& n)
{
    if (n.backup.archive) return readsAsArchive(n.backup.path, n.backup);
    auto manifest = readManifest(n.host, n.backup.name);
    if (!manifest) return false;
    n.manifest = std::move(*manifest);
    n.backup.keepFolders = n.manifest.keepFolders;
    n.backup.files = n.manifest.files.size();
    n.backup.bytes = n.manifest.bytes;
    return true;
}

// Removes what the manifest names of the folder, as it sized it, then the
// folders left empty; true when the folder itself is gone.
bool removeFolder(const std::string& host, const Manifest& manifest)
{
    // Each folder once, however many files it held; a parent already
    // there has its own parents there too.
    std::set<std::string> folders;
    for (const ManifestEntry& e : manifest.files) {
        const std::string file = host + "/" + e.path;
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == e.size) ::unlink(file.c_str());
        for (std::size_t cut = e.path.rfind('/'); cut != std::string::npos && cut > 0; cut = e.path.rfind('/', cut - 1))
            if (!folders.insert(e.path.substr(0, cut)).second) break;
    }
    ::unlink((host + "/" + std::string(kManifestName)).c_str());
    // Deepest first (a folder sorts before what is below it, so backwards);
    // a folder with anything else in it stays.
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) ::rmdir((host + "/" + *f).c_str());
    return ::rmdir(host.c_str()) == 0;
}

} // namespace

std::vector<DatedBackup> DatedBackups(const std::string& directory, std::string_view projectFile)
{
    std::vector<DatedBackup> out;
    for (Named& n : namedDated(directory, projectFile))
        if (proved(n)) out.push_back(std::move(n.backup));
    return out;
}

Pruning PruneDated(const std::string& directory, std::string_view projectFile, std::size_t keep, std::string_view own)
{
    Pruning pruning;
    std::size_t newer = 0;   // ours, newer than this one
    for (Named& n : namedDated(directory, projectFile)) {
        if (!proved(n) || newer++ < keep || n.backup.name == own) continue;
        const std::string& path = n.backup.path;
        if (n.backup.archive) {
            if (::unlink(n.host.c_str()) == 0) pruning.removed.push_back(path);
            else pruning.kept.push_back(path + " could not be removed: " + std::strerror(errno));
        } else if (removeFolder(n.host, n.manifest)) {
            pruning.removed.push_back(path);
        } else {
            pruning.kept.push_back(path + " holds files this program did not write: it stays");
        }
    }
    return pruning;
}

std::string BackupToTake(const std::vector<std::string>& entries, std::string_view projectFile, const std::string& backup)
{
    if (!dos::directoryExists(backup) || entries.empty()) return backup;
    const Landings flat(backup, entries, {false, false}), kept(backup, entries, {true, false});
    for (const std::string& e : entries)
        if (flat.there(flat.of(e)) == Landings::File || kept.there(kept.of(e)) == Landings::File) return backup;
    // The newest that is ours; older ones are not read.
    for (Named& n : namedDated(backup, projectFile))
        if (proved(n)) return n.backup.path;
    return backup;
}

} // namespace backup
