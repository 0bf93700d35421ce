// Where a project's compiler looks for units and include files, and what
// else a Lazarus project or package names for its build, as the files beside
// the project say: its .dproj (DCC_UnitSearchPath, DCC_IncludePath), .dof
// (SearchPath= of [Directories]), .cfg (-U and -Fu, -I and -Fi lines) and
// .lpi (OtherUnitFiles, IncludeFiles, the Units that are part of the
// project, RequiredPackages); for a package, its .lpk.
//
// A path is taken against the project's (or package's) directory; one that
// starts with '/' is a host path, as Lazarus and Free Pascal write them on
// this platform. Lazarus paths have their macros expanded (LazarusMacros.h)
// and directories inside the Lazarus installation left out: what lies there
// is a library. Delphi's macros ("$(BDS)\lib", "$fpcversion") are known only
// to the IDE that wrote them: paths that use one are left out.
#pragma once

#include "core/project/LazarusFiles.h"
#include "core/project/LazarusMacros.h"
#include "core/project/ProjectReader.h"

#include <cstddef>
#include <string>
#include <vector>

// A file that a project or package file names, as a full DOS path in capitals.
struct NamedFile {
    std::string file;
    std::size_t line = 0;
};

// A package that a project or package requires.
struct RequiredPackage {
    std::string name;
    std::vector<std::string> defaultFiles;   // its DefaultFilename, expanded, full DOS paths in capitals
    bool fpmake = false;                     // one of Free Pascal's own
    std::string namedIn;                     // the .lpi or .lpk
    std::size_t line = 0;
};

struct BuildPaths {
    // Directories that exist, as full DOS paths in capitals ending in '\',
    // each once, in the order the files name them. Delphi's one search path
    // serves units and include files alike.
    std::vector<std::string> units;
    std::vector<std::string> includes;
    // A Lazarus project's units that are part of it (the project file
    // itself left out), or a package's files.
    std::vector<NamedFile> files;
    std::vector<RequiredPackage> packages;
    // Each macro that cannot be expanded, once, with the file that uses it.
    std::vector<MissingFile> unknown;
};

struct ProjectSearchPaths : BuildPaths {
    std::string lpi;   // the Lazarus project file read, empty when none
    // What the build modes give macros: they hold for the packages too.
    std::vector<LazarusMacroValue> macroValues;
};

ProjectSearchPaths ReadSearchPaths(const std::string& projectPath, const LazarusMachine& machine = ThisLazarusMachine());

// What a package file (.lpk, a full DOS path) says; `project` holds the
// values the project gives macros. A file that cannot be read names nothing.
BuildPaths ReadPackagePaths(const std::string& lpk, const LazarusMachine& machine,
                            const std::vector<LazarusMacroValue>& project);

// The .lpi of a Lazarus project file (.lpr): the one of the same name beside
// it, else the one in its directory whose main unit it is; empty for none.
std::string LpiOf(const std::string& projectPath);
// The project file of a .lpi: its main unit, else the .lpr of its name.
std::string ProjectOfLpi(const std::string& lpi);
