/*
 * Works out where listed files land below a destination and which would collide there.
 * CommonFolder finds the folder all entries share, KeptPath cuts it off an entry, and
 * KeptDestination puts the rest under the chosen directory. For a flat destination NameClashes
 * groups entries by file name and ClashWarning words the result.
 */
#include "backup/Layout.h"

#include "components/Helpers.h"
#include "platform/dos/dos.h"

#include <map>

namespace backup {
namespace {

// Splits at either slash and drops empty parts, so doubled, leading and trailing separators leave
// no trace: C:\docs\\a.txt gives C:, docs, a.txt.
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
    // The cut goes by length alone, so common must come from a list holding this entry. With
    // nothing in common the drive letter becomes a folder: C:\a\x.txt turns into C\a\x.txt, which
    // keeps drives apart.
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
    // The closing backslash makes the match end at a folder boundary: C:\bak does not accept
    // C:\bakery\x.txt.
    const std::string dir = AddBackslash(directory);
    if (name.size() <= dir.size() || !dos::equalsNoCase(name.substr(0, dir.size()), dir)) return false;
    for (const std::string& part : components(name.substr(dir.size())))
        if (part == "." || part == ".." || !dos::isValidPath(part)) return false;
    return name.back() != '\\' && name.back() != '/';
}

std::vector<NameClash> NameClashes(const std::vector<std::string>& entries)
{
    std::map<std::string, NameClash> byName;
    // The map sorts by name; this list keeps the order of first appearance for the warning.
    std::vector<std::string> order;
    for (const std::string& entry : entries) {
        const std::string name = dos::upper(dos::fileNamePart(entry));
        auto [it, added] = byName.try_emplace(name, NameClash{name, {}});
        if (added) order.push_back(name);
        it->second.entries.push_back(entry);
    }
    std::vector<NameClash> clashes;
    for (const std::string& name : order)
        if (byName[name].entries.size() > 1) clashes.push_back(std::move(byName[name]));
    return clashes;
}

std::string ClashWarning(const std::vector<NameClash>& clashes)
{
    std::string text = "These files have the same name; in the destination, each name holds only the last of "
                       "them:\n";
    for (const NameClash& c : clashes) {
        text += "\n" + c.name + ": " + c.entries.back() + " is kept; not";
        // Stops before the last entry, the one kept: for A, B, C the line reads C is kept; not A,
        // B.
        for (std::size_t i = 0; i + 1 < c.entries.size(); ++i) text += (i ? ", " : " ") + c.entries[i];
    }
    text += "\n\nWith Keep Folders (Preferences, Backup Contents) every one of them is kept.";
    return text;
}

} // namespace backup
