// What tells a backup set or a project from any other file, for the commands
// that are given one: a wrong file is refused by name instead of being read
// as an empty or garbled list. The window reads what the user picks as it is.
#pragma once

#include "core/project/BackupSet.h"
#include "core/helpers/Helpers.h"

#include <string>
#include <string_view>

// A file that is not the kind its command takes. `path()` is the path it was
// read by; what() is that path followed by `verdict()`.
class EUnrecognisedFile : public EStreamError {
public:
    EUnrecognisedFile(const std::string& path, const std::string& verdict)
        : EStreamError(path + verdict), path_(path), verdict_(verdict)
    {
    }
    const std::string& path() const { return path_; }
    const std::string& verdict() const { return verdict_; }

private:
    std::string path_, verdict_;
};

// A line of text: no NUL byte, which binary files and text in UTF-16 hold
// and no name can. Other control characters may be part of a host name.
bool IsTextLine(std::string_view line);
// A set's third line, the date of saving, as any locale writes it: it begins
// with a digit (of any script), after blanks.
bool IsSetDate(std::string_view line);

// Reads a backup set as ReadBackupSet does, and raises EUnrecognisedFile
// (" is not a backup set") as soon as a line is not text or the third line is
// no date, before more of a large file is read.
BackupSetData ReadRecognisedBackupSet(const std::string& path);

// A Delphi or Lazarus project, package or library: its first word, past
// comments and directives, is `program`, `library` or `package`, or a line
// names a unit file (" in '"). Reading stops at a line that is not text.
// Raises EFOpenError or EFReadError naming the file.
bool LooksLikeProject(const std::string& path);
// Raises EUnrecognisedFile (" does not look like a Delphi or Lazarus
// project") unless LooksLikeProject.
void RequireProject(const std::string& path);
