// What a Lazarus project (.lpi) or package (.lpk) file says, as it is
// written: the search paths of every build mode, its units or files, the
// packages it requires and the values its build modes give macros.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct LazarusValue {
    std::string text;
    std::size_t line = 0;   // of the element that holds it
};

struct LazarusDependency {
    std::string name;
    std::string defaultFile;   // DefaultFilename, as written; empty when none
    bool fpmake = false;       // a package of Free Pascal's own, built by fpmake
    std::size_t line = 0;
};

struct LazarusUnit {
    std::string file;      // Filename, as written
    bool part = false;     // part of the project; every file of a package is
    std::size_t line = 0;
};

struct LazarusMacroValue {
    std::string name, value;
};

struct LazarusFile {
    // ';'-separated lists as written, every build mode's.
    std::vector<LazarusValue> unitPaths, includePaths, outputDirectories;
    // A project's Units in their order, or a package's Files.
    std::vector<LazarusUnit> units;
    std::size_t mainUnit = 0;   // which of a project's units is the program
    std::vector<LazarusDependency> required;
    // What the build modes set macros to, and the values a package's own
    // build macros may take.
    std::vector<LazarusMacroValue> macroValues;
    std::vector<std::string> buildModes;
};

// Reads what it can: a broken file gives what it holds up to the break.
LazarusFile ReadLazarusFile(std::string_view bytes);
