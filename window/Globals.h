// What the main window, the backup run and the help commands share for the
// whole run: the list's state and the help file's name.
#pragma once

#include "core/helpers/bounded.h"

#include <string>

// The list changed since it was last saved or opened.
extern bool ModifiedFlag;
// Name of the current set; shown in the caption and the report.
extern ShortString<128> BackupSetName;
// Full path of the project file the list belongs to.
extern ShortString<255> ProjectFileName;
// The application's help file ("PELBURY.HLP"), set by the main window.
extern std::string ApplicationHelpFile;
