#include "cli/Usage.h"

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/Terminal.h"

#include <iostream>
#include <string_view>
#include <vector>

namespace cli {

namespace {

// What the program's help says of each command below its synopsis.
struct Entry {
    const char* command;
    const char* about;
};
constexpr Entry kEntries[] = {
    {"list", "               print the backup list New Backup builds from the project file,\n"
             "               one entry a line; the masks and the include setting come from\n"
             "               PELBURY.INI unless given (--mask up to five times, an extension\n"
             "               of at most 4 characters with its dot, such as .dfm or dfm);\n"
             "               --totals adds the totals line\n"},
    {"show", "               print a backup set file (.dbb): set name, project, date and entries\n"},
    {"backup", "               copy every file of the list into DIR, as Start Backup does; SOURCE is\n"
               "               a project (the list as list builds it) or a backup set (.dbb).\n"
               "               Existing files in DIR are left alone and named unless --overwrite;\n"
               "               --zip packs the list into one archive DIR\\PROJECT.ZIP instead.\n"
               "               --yes answers OK to the free-space warning and the ZIP confirmation;\n"
               "               without it they are asked on a terminal and count as Cancel otherwise.\n"
               "               --mkdir makes DIR (and missing parents) first; --quiet says\n"
               "               nothing but errors. Files of one name, in a flat\n"
               "               destination, are named on standard error (exit 3: one is kept);\n"
               "               so is a file of the project that is missing (exit 3).\n"
               "               --dated backs up into DIR\\PROJECT-YYYYMMDD-HHMMSS (or that name with\n"
               "               .ZIP), and --keep N then removes this project's dated backups in DIR\n"
               "               beyond the N newest; --update replaces only the copies whose size or\n"
               "               time is not their source's (not with --zip or --dated)\n"},
    {"report", "               write the report Print makes of a project's list or a backup set\n"
               "               (.dbb) to FILE as a PDF, page by page as a printer would get it\n"},
    {"check", "               would a build from SOURCE's list find everything? Prints each file\n"
              "               of the complete list of SOURCE's project that the list lacks (those\n"
              "               the masks leave out as such) and each file the build reads that is\n"
              "               found nowhere, with the file and line that names it (exit 3 when\n"
              "               there is one)\n"},
    {"verify", "               compare every file of SOURCE's list with its copy in a backup\n"
               "               directory or its member in a ZIP archive (exit 3 when one differs);\n"
               "               a directory of dated backups stands for the newest\n"},
    {"restore", "               write each file of SOURCE's list back from a backup directory or\n"
                "               archive, flat or with folders kept, to its own place or below DIR;\n"
                "               without SOURCE every file of the backup goes below DIR. A file that\n"
                "               differs is left alone and named unless --overwrite, so is one the\n"
                "               backup lacks (exit 3); --dry-run prints what it would do\n"},
    {"backups", "               list the dated backups of SOURCE's project in DIR, newest first:\n"
                "               date, files, bytes and, with --verify, whether each holds the list\n"},
};

// A command's synopsis as its option table spells it out, asked for as
// `pelbury COMMAND --help` asks for its help: nothing runs.
std::vector<std::string> synopsisOf(const Command& command)
{
    try {
        command.run({"--help"}, {});
    } catch (const HelpRequested& help) {
        return help.synopsis();
    }
    return {command.name};
}

// Where what an entry says begins.
constexpr std::size_t kAboutColumn = 15;

// The synopsis in lines of at most 86 characters, the later ones lined up
// after the command's first argument; no line end after the last.
std::string synopsisLines(const std::vector<std::string>& parts)
{
    constexpr std::size_t width = 86;
    const std::string& head = parts.front();
    const std::size_t blank = head.find(' ');
    const std::size_t after = blank == std::string::npos ? head.size() : head.find(' ', blank + 1);
    const std::string indent(2 + (after == std::string::npos ? head.size() : after) + 1, ' ');
    std::string text, line = "  " + head;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (line.size() + 1 + parts[i].size() > width) {
            text += line + "\n";
            line = indent + parts[i];
        } else {
            line += " " + parts[i];
        }
    }
    return text + line;
}

std::string commandEntries()
{
    std::string text;
    for (const Command& c : kCommands) {
        const std::string synopsis = synopsisLines(synopsisOf(c));
        std::string_view about;
        for (const Entry& e : kEntries)
            if (std::string_view(e.command) == c.name) about = e.about;
        // A short synopsis has what the entry says beside it.
        const std::size_t last = synopsis.size() - (synopsis.rfind('\n') + 1);
        if (last + 2 <= kAboutColumn && about.starts_with(std::string(kAboutColumn, ' ')))
            text += synopsis + std::string(kAboutColumn - last, ' ') + std::string(about.substr(kAboutColumn));
        else text += synopsis + "\n" + std::string(about);
    }
    return text;
}

} // namespace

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
           + commandEntries()
           + "\n"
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
           "pelbury COMMAND --help shows a command's own options, with their letters\n"
           "(-z for --zip; run together as -zyq), and an example; -- ends the options.\n"
           "list, show, backup, check and verify take --host-paths (each path as the host\n"
           "path it stands for) and --json (one JSON document on standard output);\n"
           "backup takes --dry-run (-n: every check, what it would do, nothing written).\n"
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
