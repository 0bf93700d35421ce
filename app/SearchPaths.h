// Where a project's compiler looks for units and include files, and which
// units a Lazarus project holds, as the files beside the project say: its
// .dproj (DCC_UnitSearchPath, DCC_IncludePath), .dof (SearchPath= of
// [Directories]), .cfg (-U and -Fu, -I and -Fi lines) and .lpi
// (OtherUnitFiles, IncludeFiles, and the Units that are part of the project).
//
// A path is taken against the project's directory; one that starts with '/'
// is a host path, as Lazarus and Free Pascal write them on this platform.
// Paths that name a macro ("$(BDS)\lib", "$fpcversion") are left out: what
// they stand for is known only to the IDE that wrote them.
#pragma once

#include <string>
#include <vector>

struct ProjectSearchPaths {
    // Directories that exist, as full DOS paths in capitals ending in '\',
    // each once, in the order .dproj, .dof, .cfg, .lpi name them. Delphi's
    // one search path serves units and include files alike.
    std::vector<std::string> units;
    std::vector<std::string> includes;
    // The .lpi's Units that are part of the project, as full DOS paths in
    // capitals, the project file itself left out.
    std::vector<std::string> projectUnits;
};

ProjectSearchPaths ReadSearchPaths(const std::string& projectPath);
