// The modal seam: every question the program asks goes through here.
//
// The Qt implementation shows real dialogs; tests install a scripted one that
// answers from a queue and logs every question.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class QDialog;
class QPrinter;
class QWidget;

namespace ui {

enum class MsgKind { Warning, Error, Information, Confirmation };

// Buttons of a message box, and the answer. Closing a box counts as Cancel.
enum Button : unsigned {
    mbYes = 0x01,
    mbNo = 0x02,
    mbOK = 0x04,
    mbCancel = 0x08,
};
using Buttons = unsigned;

// Option flags of the open and save dialogs (the ones the program uses).
enum FileOption : unsigned {
    ofHideReadOnly = 0x01,
    ofPathMustExist = 0x02,
    ofFileMustExist = 0x04,
    ofAllowMultiSelect = 0x08,
    ofOverwritePrompt = 0x10,
    ofNoChangeDir = 0x20,
    // Host programs rarely carry a program extension: also list the files
    // the user may execute, whatever the filter.
    ofShowExecutables = 0x40,
    // An open dialog that may also answer a directory: a "Use This Directory"
    // button takes the one shown (or the one the name field names).
    ofAllowDirectory = 0x80,
};

struct FileDialogSettings {
    std::string title;
    std::string filter;       // "Text|pattern|Text|pattern"; pattern "*.a;*.b"
    int filterIndex = 1;      // 1-based
    std::string fileName;     // proposed name (DOS path or bare name)
    std::string initialDir;   // DOS path; empty: the current directory
    std::string defaultExt;   // without the dot
    unsigned options = 0;     // FileOption flags
};

struct PrintDialogSettings {
    int copies = 1;
    int fromPage = 1, toPage = 1, minPage = 1, maxPage = 1;
    bool printToFile = false;   // offer printing to a file
};

class ModalSeam {
public:
    virtual ~ModalSeam() = default;
    // Returns the button pressed (mbCancel when the box was closed).
    virtual Button messageBox(MsgKind kind, const std::string& text, Buttons buttons) = 0;
    // Text input box; false when cancelled. `value` holds the proposal on entry.
    virtual bool inputBox(const std::string& caption, const std::string& prompt, std::string& value) = 0;
    // Open dialog; the chosen files come back as DOS paths. False when cancelled.
    virtual bool openDialog(const FileDialogSettings& s, std::vector<std::string>& files) = 0;
    // Save dialog; the chosen file comes back as a DOS path. False when cancelled.
    virtual bool saveDialog(const FileDialogSettings& s, std::string& file) = 0;
    // Print dialog set up on `printer`; false when cancelled.
    virtual bool printDialog(const PrintDialogSettings& s, QPrinter& printer) = 0;
    // Shows a form modally and returns its result code (QDialog::Accepted, ...).
    virtual int showModal(QDialog& form) = 0;
    // The platform's default beep; a scripted seam records it with the questions.
    virtual void beep();
};

// Raised by a scripted seam when the questions asked do not fit its script
// (no answer left, an answer of the wrong kind). The standard error box never
// swallows it, so the test that ran the script fails.
class ScriptError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The seam in force: one a test installed, else the standard one.
ModalSeam& seam();
// Installs `s` (not owned); nullptr restores the standard seam.
void setSeam(ModalSeam* s);
// The seam of real dialogs (ui::QtSeam), set by the program as it starts.
void setStandardSeam(ModalSeam* s);

// Convenience: a message box through the seam, preceded by the platform's
// default beep when `beepFirst` (error and warning boxes about files).
Button messageBox(MsgKind kind, const std::string& text, Buttons buttons, bool beepFirst = false);

// The platform's default beep.
void beep();

} // namespace ui
