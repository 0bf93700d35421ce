#include "core/backup/Layout.h"

#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace backup {
namespace {

std::vector<std::string> components(std::string_view path)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

} // namespace

std::string CommonFolder(const std::vector<std::string>& entries)
{
    if (entries.empty()) return {};
    std::vector<std::string> common;   // the drive, then the folders shared
    bool first = true;
    for (const std::string& entry : entries) {
        std::vector<std::string> parts = components(dos::spelledPath(entry));
        if (!parts.empty()) parts.pop_back();   // the file name
        if (first) {
            common = std::move(parts);
            first = false;
            continue;
        }
        std::size_t n = 0;
        while (n < common.size() && n < parts.size() && dos::equalsNoCase(common[n], parts[n])) ++n;
        common.resize(n);
        if (common.empty()) return {};
    }
    if (common.empty()) return {};
    std::string folder;
    for (const std::string& part : common) folder += part + "\\";
    return folder;
}

std::string KeptPath(std::string_view entry, std::string_view common, char separator)
{
    const std::string spelled = dos::spelledPath(entry);
    std::string rest = common.empty() ? spelled.substr(0, 1) + spelled.substr(2) : spelled.substr(common.size());
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.erase(0, 1);
    for (char& c : rest)
        if (c == '\\' || c == '/') c = separator;
    return rest;
}

std::string KeptDestination(std::string_view directory, std::string_view entry, std::string_view common)
{
    return AddBackslash(directory) + KeptPath(entry, common);
}

bool LandsInDirectory(std::string_view name, std::string_view directory)
{
    const std::string dir = AddBackslash(directory);
    if (name.size() <= dir.size() || !dos::equalsNoCase(name.substr(0, dir.size()), dir)) return false;
    for (const std::string& part : components(name.substr(dir.size())))
        if (part == "." || part == ".." || !dos::isValidPath(part)) return false;
    return name.back() != '\\' && name.back() != '/';
}

std::vector<std::string> DistinctEntries(const std::vector<std::string>& entries)
{
    std::unordered_set<std::string_view> seen;
    seen.reserve(entries.size());
    std::vector<const std::string*> unique;
    for (const std::string& entry : entries)
        if (seen.insert(entry).second) unique.push_back(&entry);
    // Two spellings name one file only where they differ in case alone, so
    // only those are looked up.
    std::unordered_map<std::string_view, std::size_t, dos::NoCaseHash, dos::NoCaseEqual> firstSpelling;
    firstSpelling.reserve(unique.size());
    std::unordered_map<std::size_t, std::vector<std::size_t>> others;   // by the first spelling's index
    for (std::size_t i = 0; i < unique.size(); ++i) {
        const auto [at, first] = firstSpelling.try_emplace(*unique[i], i);
        if (!first) others[at->second].push_back(i);
    }
    std::vector<char> repeated(unique.size(), 0);
    for (const auto& [first, rest] : others) {
        std::unordered_set<std::string> hosts{dos::locate(*unique[first]).host};
        for (const std::size_t i : rest) {
            const std::string host = dos::locate(*unique[i]).host;
            if (!host.empty() && !hosts.insert(host).second) repeated[i] = 1;
        }
    }
    std::vector<std::string> out;
    out.reserve(unique.size());
    for (std::size_t i = 0; i < unique.size(); ++i)
        if (!repeated[i]) out.push_back(*unique[i]);
    return out;
}

namespace {

// The clashes among entries already distinct (DistinctEntries).
std::vector<NameClash> clashesAmong(const std::vector<std::string>& distinct, const Layout& layout)
{
    const std::string common = layout.keepFolders ? CommonFolder(distinct) : std::string();
    // A long list mostly has no clash: each name is kept once, with the
    // places of the entries after the first that hold it.
    std::vector<std::string> names(distinct.size());
    std::unordered_map<std::string_view, std::size_t> firstOf;   // into names, which stay where they are
    firstOf.reserve(distinct.size());
    std::vector<std::size_t> order;   // first entries of names held more than once
    std::unordered_map<std::size_t, std::vector<std::size_t>> more;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        names[i] = dos::upper(layout.keepFolders ? KeptPath(distinct[i], common) : dos::fileNamePart(distinct[i]));
        const auto [at, first] = firstOf.try_emplace(names[i], i);
        if (first) continue;
        auto& rest = more[at->second];
        if (rest.empty()) order.push_back(at->second);
        rest.push_back(i);
    }
    std::sort(order.begin(), order.end());
    std::vector<NameClash> clashes;
    for (const std::size_t first : order) {
        NameClash c{names[first], {distinct[first]}};
        for (const std::size_t i : more[first]) c.entries.push_back(distinct[i]);
        clashes.push_back(std::move(c));
    }
    return clashes;
}

std::vector<NameClash> backupClashesAmong(const std::vector<std::string>& distinct, std::string_view directory,
                                          const Layout& layout, bool archive)
{
    if (!layout.keepFolders) return clashesAmong(distinct, {});
    if (archive) return {};
    std::vector<NameClash> clashes = clashesAmong(distinct, layout);
    if (clashes.empty() || !dos::foldsCase(directory)) return {};
    return clashes;
}

std::vector<std::string> keptOf(std::vector<std::string> distinct, const std::vector<NameClash>& clashes)
{
    std::unordered_set<std::string> dropped;
    for (const NameClash& c : clashes) dropped.insert(c.entries.begin(), c.entries.end() - 1);
    if (!dropped.empty()) std::erase_if(distinct, [&](const std::string& e) { return dropped.contains(e); });
    return distinct;
}

} // namespace

std::vector<NameClash> NameClashes(const std::vector<std::string>& entries, const Layout& layout)
{
    return clashesAmong(DistinctEntries(entries), layout);
}

std::vector<NameClash> BackupClashes(const std::vector<std::string>& entries, std::string_view directory,
                                     const Layout& layout, bool archive)
{
    if (layout.keepFolders && archive) return {};
    return backupClashesAmong(DistinctEntries(entries), directory, layout, archive);
}

std::vector<std::string> BackedUpEntries(const std::vector<std::string>& entries, const std::vector<NameClash>& clashes)
{
    return keptOf(DistinctEntries(entries), clashes);
}

// The list made distinct once, for both: on a long list that is most of the work.
TakenEntries::TakenEntries(const std::vector<std::string>& entries, std::string_view directory, const Layout& layout,
                           bool archive)
{
    std::vector<std::string> distinct = DistinctEntries(entries);
    clashes_ = backupClashesAmong(distinct, directory, layout, archive);
    files_ = keptOf(std::move(distinct), clashes_);
}

std::string Dropped(const NameClash& clash)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < clash.entries.size(); ++i) text += (i ? ", " : "") + clash.entries[i];
    return text;
}

std::string ClashWarning(const std::vector<NameClash>& clashes, const Layout& layout)
{
    std::string text = layout.keepFolders
                           ? "These files have names that differ only in letter case, which the destination does not "
                             "tell apart; there, each name holds only the last of them:\n"
                           : "These files have the same name; in the destination, each name holds only the last of "
                             "them:\n";
    for (const NameClash& c : clashes) text += "\n" + c.name + ": " + c.entries.back() + " is kept; not " + Dropped(c);
    if (!layout.keepFolders) text += "\n\nWith Keep Folders (Preferences, Backup Contents) every one of them is kept.";
    return text;
}

} // namespace backup
