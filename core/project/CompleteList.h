// The complete list of a project: the project file itself, every file the
// project reader lists, and every other file the compiler reads to build the
// project again, each found without regard to case and listed once:
//   - units named in the uses clauses of the project, of every listed unit
//     and of their include files, read as Pascal (comments and strings name
//     nothing), found by their "in" path (as written, else with ".pas"
//     added; a path joined from strings and names takes the values the
//     project and its include files define), or as NAME.pas (for a Lazarus
//     project NAME.pp, then NAME.pas) in the project's directory or on its
//     unit search path; a unit found nowhere is a library unit and is
//     neither listed nor reported;
//   - the form files (.dfm, .lfm, .fmx, .xfm) of the listed units;
//   - include files, nested ones too, and resources ({$R}, '*' standing for
//     the naming file's own name, both files of the two-file form), each
//     found as the compilers find them: beside the file that names it, then
//     beside the unit or program being compiled, then in the project's
//     directory, then on the include search path (an include name without
//     an extension as written, then with ".inc", ".pas", ".pp");
//   - files that a {#BACKUP name} comment names, beside the naming file;
//   - the project's .dproj, .dof, .cfg, .res and .lpi, the units of its .lpi
//     that are part of the project (one whose file is not where the .lpi says
//     is looked for as a unit of a uses clause is), and the packages it
//     requires that are neither Lazarus's nor Free Pascal's own
//     (LazarusPackages.h): each one's .lpk, its files and everything they
//     read on the package's own search paths, and the packages it requires.
// A Lazarus project (.lpr) is read as a Delphi one (.dpr) is.
#pragma once

#include "core/project/ProjectReader.h"

#include <string>

// Adds the complete list of `projectPath` to `target`, with the moments of
// ScanProject, and last the project's own entry, `projectEntry`. `missing`
// hears, once each and with the file and line that name it, of every unit,
// include file, resource and package the build reads that is not there, of
// every macro of a search path that cannot be expanded and of every unit
// whose file cannot be worked out. Raises EFOpenError or EFReadError when
// the project file cannot be read; any other file that cannot be read is
// listed and not followed further.
void ScanComplete(const std::string& projectPath, const std::string& projectEntry, const ScanTarget& target,
                  const ScanMoments& moments = {});
