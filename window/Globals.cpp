#include "window/Globals.h"

bool ModifiedFlag = false;
ShortString<128> BackupSetName;
ShortString<255> ProjectFileName;
std::string ApplicationHelpFile;
