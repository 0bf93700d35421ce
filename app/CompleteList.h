// The complete list of a project: every file the project reader lists, and
// every other file the compiler reads to build the project again, each
// found without regard to case and listed once:
//   - units named in the uses clauses of the project, of every listed unit
//     and of their include files, read as Pascal (comments and strings name
//     nothing), found by their "in" path (".pas" when it has no extension),
//     or as NAME.pas (for a Lazarus project NAME.pp, then NAME.pas) in the
//     project's directory or on its unit search path; a unit found nowhere is
//     a library unit and is neither listed nor reported;
//   - the form files (.dfm, .lfm, .fmx, .xfm) of the listed units;
//   - include files, nested ones too, beside the file that names them, then
//     in the project's directory, then on the include search path (".inc",
//     then ".pas" and ".pp" for a name without an extension);
//   - resources ({$R}, '*' standing for the naming file's own name, both
//     files of the two-file form) beside the naming file or the project;
//   - files that a {#BACKUP name} comment names, beside the naming file;
//   - the project's .dproj, .dof, .cfg, .res and .lpi, and the units of its
//     .lpi that are part of the project.
// A Lazarus project (.lpr) is read as a Delphi one (.dpr) is.
#pragma once

#include "app/ProjectReader.h"

#include <string>
#include <string_view>

// Adds the complete list of `projectPath` to `target`, with the moments of
// ScanProject and its project entry. `missingUnit` hears of every unit whose
// named file is not there, and of every unit whose path is an expression (by
// ExpressionPathName), once each. Raises EFOpenError or EFReadError when the
// project file cannot be read; any other file that cannot be read is listed
// and not followed further.
void ScanComplete(const std::string& projectPath, bool includeProject, const std::string& projectEntry,
                  const ScanTarget& target, const ScanMoments& moments = {});

// What the missing-unit report names for a unit whose path is an expression,
// so that it reads "The file of unit NAME, whose path is the expression
// EXPRESSION, does not exists! ...".
std::string ExpressionPathName(std::string_view unit, std::string_view expression);
