// Starting the Delphi IDE, bare or on the current project, as the settings say.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the launcher is handed: the IDE's path as the program, alone when
// `run` is exactly "New" or the project field shows no project ("<none>"),
// else with the project field's text as its one argument, blanks and all.
// Nothing in either becomes another argument.
std::vector<std::string> IdeArguments(std::string_view delphiPath, std::string_view run, std::string_view projectField);

// Starts the IDE from ProgramSettings (DelphiPath, Run, Minimized) on the
// project field's text, without waiting for it. A failed start beeps and shows
// the error box that points at the preferences dialog.
void RunIde(const std::string& projectField);
