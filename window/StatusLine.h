// Where a dialog writes its one-line description and a long operation its
// status texts: the main window's progress panel, for the dialogs that the
// main window opens.
#pragma once

#include <string>

class StatusLine {
public:
    // Writes the text and repaints it at once.
    virtual void SetProgress(const std::string& text) = 0;

protected:
    ~StatusLine() = default;
};
