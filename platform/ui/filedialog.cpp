#include "platform/ui/filedialog.h"

#include "platform/dos/dos.h"

namespace ui {

namespace {

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

} // namespace

std::vector<std::string> splitMasks(std::string_view masks)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // For "*.a;*.b" the passes start at 0 and 4, and the next start, 8, is past the size of 7.
    // Empty pieces, as from ";;" or an empty text, are dropped below.
    while (start <= masks.size()) {
        std::size_t end = masks.find(';', start);
        if (end == std::string_view::npos) end = masks.size();
        std::string_view mask = trimBlanks(masks.substr(start, end - start));
        if (!mask.empty()) out.emplace_back(mask);
        start = end + 1;
    }
    return out;
}

std::vector<FilterEntry> parseFilter(std::string_view filter)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Unlike in splitMasks(), an empty part in the middle is kept, since texts and patterns pair
    // up by position. A '|' at the very end adds no part.
    while (start < filter.size()) {
        std::size_t end = filter.find('|', start);
        if (end == std::string_view::npos) end = filter.size();
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    std::vector<FilterEntry> entries;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        FilterEntry e;
        e.text = std::string(parts[i]);
        if (i + 1 < parts.size()) e.patterns = splitMasks(parts[i + 1]);
        entries.push_back(std::move(e));
    }
    return entries;
}

bool matchesAnyMask(std::string_view name, const std::vector<std::string>& masks)
{
    for (const auto& m : masks)
        if (dos::matchesPattern(name, m)) return true;
    return false;
}

void changeToChosenDirectory(const FileDialogSettings& s, const std::string& dosFile)
{
    if (s.options & ofNoChangeDir) return;
    if (dos::directoryExists(dosFile)) {
        dos::changeDirectory(dosFile);
        return;
    }
    std::string dir = dos::directoryPart(dosFile);
    if (dir.empty()) return;
    // "C:\PROJ\" -> "C:\PROJ"; a drive's root keeps its backslash.
    if (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    dos::changeDirectory(dir);   // the dialog has shown the directory exists
}

std::string typedPath(const std::string& directory, const std::string& typed)
{
    const auto isSep = [](char c) { return c == '\\' || c == '/'; };
    // With "C:\P" on show, "C:A.DPR" becomes "C:\P\A.DPR". With a directory on D on show, it goes
    // to expand() unchanged, to be resolved on C.
    if (dos::hasDrive(typed)) {
        const bool absolute = typed.size() > 2 && isSep(typed[2]);
        if (absolute || !dos::equalsNoCase(typed.substr(0, 1), directory.substr(0, 1))) return dos::expand(typed);
        return dos::expand(directory + "\\" + typed.substr(2));
    }
    // The first two characters are taken as the drive, so `directory` must begin with one, as
    // "C:\P" does.
    if (!typed.empty() && isSep(typed.front())) return dos::expand(directory.substr(0, 2) + typed);
    return dos::expand(directory + "\\" + typed);
}

SavedDirectories::SavedDirectories() : drive_(dos::currentDrive())
{
    for (const auto& d : dos::drives()) directories_.push_back(dos::currentDirectory(d.letter));
}

void SavedDirectories::restore() const
{
    for (const auto& dir : directories_) dos::changeDirectory(dir);
    // The saved drive comes last, read back after the loop has reset the directories, so that the
    // sequence ends on it.
    dos::changeDirectory(dos::currentDirectory(drive_));
}

} // namespace ui
