// Starting the Delphi IDE, bare or on the current project, as the settings say.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The IDE's command line: `delphiPath` alone when `run` is exactly "New" or
// the project field shows no project ("<none>"); otherwise `delphiPath`, one
// blank and the project field's text. Nothing is quoted.
std::string IdeCommandLine(std::string_view delphiPath, std::string_view run, std::string_view projectField);

// What the launcher is handed for that command line: the IDE's path as the
// program and, when the line names the project, the project field's text as
// its one argument, blanks and all. Nothing in either becomes another argument.
std::vector<std::string> IdeArguments(std::string_view delphiPath, std::string_view run, std::string_view projectField);

// Starts the IDE from ProgramSettings (DelphiPath, Run, Minimized) on the
// project field's text, without waiting for it. A failed start beeps and shows
// the error box that points at the preferences dialog.
void RunIde(const std::string& projectField);
