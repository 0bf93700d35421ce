// The application's help commands: requests for the application's help file
// in the help viewer. Each returns at once; nothing comes back from the viewer.
#pragma once

#include "platform/help/help.h"

// Topics of the dialogs' Help buttons, by context number.
enum HelpTopic : unsigned long {
    hcAppendFiles = 1,         // Append Files to List
    hcExcludeFiles = 19,       // Exclude Files from Backup
    hcBackupDestination = 20,  // Select Backup Destination
    hcPreferences = 21,        // Pelbury Settings
    hcBackupContents = 22,     // Pelbury Settings, its Backup Contents page
    hcRestoreBackup = 23,      // Restore Backup
};

// One request with a help::Command code, for ApplicationHelpFile; nothing is
// asked while that name is empty.
void HelpCommand(unsigned command, unsigned long data);

// A dialog's Help button: the topic by its context number.
void ShowHelpTopic(HelpTopic topic);
