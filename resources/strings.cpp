// The program's numbered texts. Kept sorted by number so a lookup is a binary
// search; texts are exact, blanks included (status texts start with one blank,
// texts joined with a file name keep their inner blanks).
#include "resources/strings.h"

#include "resources/version.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// The text is a view into a string literal, which lives as long as the program, so an entry owns
// nothing and the whole table can be a compile-time constant.
struct Entry {
    int id;
    std::string_view text;
};

constexpr Entry kTable[] = {
    {997, "PELBURY.HLP"},
    {998, "Pelbury"},
    {1001, "Version " PELBURY_VERSION},
    {1002, "PELBURY.INI"},
    {1003, "Backs up the source files of a Delphi project."},
    {1004, "Copyright (C) The Pelbury developers"},
    {1008, "Backup has been modified, Would you like to save it as a backup set?"},
    {1009, "Cannot find the files PKZ.BAT and/or PKZIP.EXE. Please make sure they are in the Quorvel program "
           "directory."},
    {1010, "There is only "},
    {1011, "This error might be because you didn't set the path for Delphi in the Pelbury preferences dialog."},
    {1012, "There was an error reading the file"},
    {1013, "Pelbury cannot find the .DPR file for this project. Make sure it does indeed exist and then retry "
           "operation."},
    {1014, "Cannot write to file "},
    {1015, ", make sure you have spelled the filename correctly."},
    {1016, "The file "},
    {1017, " already exists, Overwrite?"},
    {1018, "Are you sure you wish to delete the selected entries?"},
    {1019, "An Error occurred while creating specified directory."},
    {1020, " Bytes Free on the target disk. Free up some space, or insert another disk with more space. If you "
           "think you might have enough space or you are going to .ZIP the files choose OK to continue."},
    {1021, "An error occured while trying to copy the specified file, Make sure you backing up to a different "
           "directory."},
    {1022, " already exists on the target disk, Would you like to overwrite it?'"},
    {1023, "An error ocurred while executing specified operation, May be insufficient memory, or a file could not "
           "be found. Please correct and retry operation."},
    {1024, "Using this function will read and revert back to your project .DPR file. This will also clear the "
           "current backup list. Make sure you save it if you need to before continuing. "},
    {1025, "The file list is empty, You must have at least one file in the list."},
    {1040, "Open Project .DPR file"},
    {1041, "Delphi Project (*.dpr)|*.dpr|All Files (*.*)|*.*"},
    {1042, "Open Backup Set"},
    {1043, "Backup Sets (*.dbb)|*.dbb|All Files (*.*)|*.*"},
    {1056, " Getting File Names..."},
    {1057, " Getting project files..."},
    {1058, " Removing excluded files..."},
    {1059, " Ready"},
    {1060, " Getting File List Data..."},
    {1061, " Saving File List Data."},
    {1062, "<none>"},
    {1063, " Append Files to List"},
    {1064, " Start Backup Process"},
    {1065, " Exclude files from List"},
    {1066, " Change Program Settings"},
    {1067, " Backing Up..."},
    {1073, "Enter Backup Set Name"},
    {1074, "Please enter the backup set name."},
    {1075, "Create Directory"},
    {1076, "Please enter new directory name"},
    {1091, " Will shell to DOS to .ZIP the backup list to... "},
    {1092, "The file "},
    {1093, " does not exists! Will remove it from the backup list."},
};

// An entry added out of order stops the build here, where the binary search below would otherwise
// miss texts at run time. Equal neighbours pass this test, and a lookup would then find the first
// of them.
static_assert(std::is_sorted(std::begin(kTable), std::end(kTable),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }),
              "the string table must stay sorted by number");

} // namespace

// Returns a fresh string, so the caller may join or change it without touching the table. An
// unknown number raises no error and simply shows as no text.
std::string LoadStr(int id)
{
    // Finds the first entry whose number is not below id: 1059 lands on its own entry, 1005 on
    // 1008, and 1100 on the end of the table.
    auto it = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                               [](const Entry& e, int n) { return e.id < n; });
    // The end has to be ruled out before the entry is read. The second test turns away a
    // neighbour, as when 1005 has landed on 1008.
    if (it == std::end(kTable) || it->id != id) return {};
    return std::string(it->text);
}
