#include "cli/Usage.h"

#include "cli/CommandLine.h"
#include "cli/Terminal.h"

#include <iostream>

namespace cli {

std::string usage()
{
    return "Usage: pelbury [--classic] [SET.dbb | PROJECT.DPR]\n"
           "       pelbury COMMAND ARGUMENTS...\n"
           "Backs up the source files of a Delphi project.\n"
           "\n"
           "With no command, opens the main window: with a backup set file, opened as\n"
           "Open Backup Set opens it; with a project file, the list New Backup builds.\n"
           "The window needs a display; the commands do not.\n"
           "\n"
           "Commands:\n"
           "  list PROJECT [--include-dpr | --no-include-dpr] [--mask M]... [--complete] [--totals]\n"
           "               print the backup list New Backup builds from the project file,\n"
           "               one entry a line; the masks and the include setting come from\n"
           "               PELBURY.INI unless given (--mask up to five times, an extension\n"
           "               of at most 4 characters with its dot, such as .dfm or dfm);\n"
           "               --totals adds the totals line\n"
           "  show SET     print a backup set file (.dbb): set name, project, date and entries\n"
           "  backup SOURCE --to DIR [--overwrite] [--zip] [--yes] [--mkdir] [--quiet]\n"
           "                [--dated [--keep N]] [--update]\n"
           "                [--include-dpr] [--complete] [--keep-folders] [--keep-dates]\n"
           "               copy every file of the list into DIR, as Start Backup does; SOURCE is\n"
           "               a project (the list as list builds it) or a backup set (.dbb).\n"
           "               Existing files in DIR are left alone and named unless --overwrite;\n"
           "               --zip packs the list into one archive DIR\\PROJECT.ZIP instead.\n"
           "               --yes answers OK to the free-space warning and the ZIP confirmation;\n"
           "               without it they are asked on a terminal and count as Cancel otherwise.\n"
           "               --mkdir makes DIR (and missing parents) first; --quiet shows no\n"
           "               progress line on the terminal. Files of one name, in a flat\n"
           "               destination, are named on standard error (exit 3: one is kept);\n"
           "               so is a file of the project that is missing (exit 3).\n"
           "               --dated backs up into DIR\\PROJECT-YYYYMMDD-HHMMSS (or that name with\n"
           "               .ZIP), and --keep N then removes this project's dated backups in DIR\n"
           "               beyond the N newest; --update replaces only the copies whose size or\n"
           "               time is not their source's (not with --zip or --dated)\n"
           "  report SOURCE --pdf FILE [--complete]\n"
           "               write the report Print makes of a project's list or a backup set\n"
           "               (.dbb) to FILE as a PDF, page by page as a printer would get it\n"
           "  check SOURCE [--include-dpr] [--complete]\n"
           "               would a build from SOURCE's list find everything? Prints each file\n"
           "               of the complete list of SOURCE's project that the list lacks (those\n"
           "               the masks leave out as such) and each file the build reads that is\n"
           "               found nowhere, with the file and line that names it (exit 3 when\n"
           "               there is one)\n"
           "  verify SOURCE --against DIR|ARCHIVE [--keep-folders] [--include-dpr] [--complete]\n"
           "               compare every file of SOURCE's list with its copy in a backup\n"
           "               directory or its member in a ZIP archive (exit 3 when one differs);\n"
           "               a directory of dated backups stands for the newest\n"
           "  restore [SOURCE] --from BACKUP [--to DIR] [--overwrite] [--dry-run]\n"
           "               write each file of SOURCE's list back from a backup directory or\n"
           "               archive, flat or with folders kept, to its own place or below DIR;\n"
           "               without SOURCE every file of the backup goes below DIR. A file that\n"
           "               differs is left alone and named unless --overwrite, so is one the\n"
           "               backup lacks (exit 3); --dry-run prints what it would do\n"
           "  backups SOURCE --in DIR [--verify]\n"
           "               list the dated backups of SOURCE's project in DIR, newest first:\n"
           "               date, files, bytes and, with --verify, whether each holds the list\n"
           "\n"
           "Backup contents (PELBURY.INI unless given; --no-... turns one off):\n"
           "  --include-dpr   the project file itself, in the list a project's units make\n"
           "  --complete      every file the compiler reads: the project file, includes, search\n"
           "                  paths, resources, the Lazarus packages it requires\n"
           "  --keep-folders  each file in its folder below the folder all files share, in its\n"
           "                  own letter case, in the copy and in the archive\n"
           "  --keep-dates    copies and archive members keep their sources' times\n"
           "\n"
           "Options:\n"
           "  --classic    open the main window with its own bevelled frame and caption bar\n"
           "               (also PELBURY_CLASSIC=1)\n"
           "  --help       show this help and exit\n"
           "  --version    show the version and exit\n"
           "\n"
           "A project is a Delphi (.DPR) or Lazarus (.LPR, or its .LPI) project file.\n"
           "A file given as a set that is no backup set, or as a project that does not look\n"
           "like a Delphi or Lazarus project, is refused (exit 1).\n"
           "Paths may be host paths or DOS paths (C:\\PROJ\\PROJECT1.DPR); drives map to host\n"
           "directories through PELBURY_DRIVES, for example C=/home/me;D=/mnt/usb.\n"
           "Exit codes: 0 done, 1 failed, 2 bad usage, 3 cancelled or files skipped,\n"
           "128 + N for a backup stopped by signal N.\n";
}

int badUsage(const std::string& message)
{
    say(std::cerr, "pelbury: " + message);
    std::cerr << "Try 'pelbury --help'.\n";
    return BadUsage;
}

} // namespace cli
