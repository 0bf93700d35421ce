// What the open and save dialogs share between the real and the scripted seam:
// the filter text, typed names and the dialogs' effect on the current directory.
#pragma once

#include "platform/ui/seam.h"

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// One choice of a filter text: "Delphi Project (*.dpr)" with its patterns.
struct FilterEntry {
    std::string text;
    std::vector<std::string> patterns;   // "*.dpr", "*.*", ...
};

// "Text|pattern|Text|pattern": a pattern names several masks separated by ';'
// ("*.pas;*.dfm"). A choice without masks (a trailing text) shows every file.
std::vector<FilterEntry> parseFilter(std::string_view filter);

// "*.pas; *.dfm" -> {"*.pas", "*.dfm"}; blanks around a mask are dropped.
std::vector<std::string> splitMasks(std::string_view masks);

// A file name against DOS masks, without regard to case.
bool matchesAnyMask(std::string_view name, const std::vector<std::string>& masks);

// A confirmed open or save dialog makes the chosen file's directory (or the
// chosen directory) the current one, unless ofNoChangeDir is given.
void changeToChosenDirectory(const FileDialogSettings& s, const std::string& dosFile);

// The full DOS path a name typed into a file dialog stands for, the dialog
// showing `directory`: "C:\P\A.DPR" as it is, "\P\A.DPR" on the directory's
// drive, "C:A.DPR" in the current directory of C (the directory shown when it
// is on C), anything else below the directory shown; "." and ".." folded.
std::string typedPath(const std::string& directory, const std::string& typed);

// The current drive and every drive's current directory, put back by restore():
// browsing in a dialog moves them, and only a confirmed choice may.
class SavedDirectories {
public:
    SavedDirectories();
    void restore() const;

private:
    char drive_;
    std::vector<std::string> directories_;
};

} // namespace ui
