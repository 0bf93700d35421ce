#include "core/project/SourceRecognition.h"

#include "core/project/PascalLexer.h"
#include "core/project/ProjectReader.h"
#include "platform/dos/dos.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>

namespace {

// Comments above a project's heading rarely run to more than a few pages.
constexpr std::size_t kHeadLength = 64 * 1024;
// A long comment line is kept whole enough for its closing brace to be seen.
constexpr std::size_t kHeadLineLength = 4096;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The first word of `head` past comments and directives.
bool hasProjectHeading(std::string_view head)
{
    PascalLexer lexer(head);
    for (PascalToken t = lexer.next(); t.kind != PascalToken::End; t = lexer.next()) {
        if (t.kind == PascalToken::Directive || t.kind == PascalToken::Backup) continue;
        if (t.kind != PascalToken::Word) return false;
        for (const char* heading : {"program", "library", "package"})
            if (dos::equalsNoCase(t.text, heading)) return true;
        return false;
    }
    return false;
}

bool isUnitEntry(std::string_view line)
{
    return line.substr(0, kProjectLineLength).find(" in '") != std::string_view::npos;
}

} // namespace

bool IsTextLine(std::string_view line)
{
    return line.find('\0') == std::string_view::npos;
}

bool IsSetDate(std::string_view line)
{
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    // A digit outside the first plane takes two UTF-16 units.
    const QString text = QString::fromUtf8(line.data(), qsizetype(std::min<std::size_t>(line.size(), 4)));
    if (text.isEmpty()) return false;
    const char32_t first = text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate()
                               ? QChar::surrogateToUcs4(text[0], text[1])
                               : text[0].unicode();
    return QChar::isDigit(first);
}

BackupSetData ReadRecognisedBackupSet(const std::string& path)
{
    BackupSetData data;
    BackupSetTarget target = GatherBackupSet(data);
    std::size_t number = 0;
    const auto checked = [&](std::function<void(const std::string&)> gather) {
        return [&number, &path, gather = std::move(gather)](const std::string& line) {
            ++number;
            if (!IsTextLine(line) || (number == 3 && !IsSetDate(line)))
                throw EUnrecognisedFile(path, " is not a backup set");
            gather(line);
        };
    };
    target.setName = checked(target.setName);
    target.projectFile = checked(target.projectFile);
    target.date = checked(target.date);
    target.addEntry = checked(target.addEntry);
    ReadBackupSet(path, target);
    return data;
}

bool LooksLikeProject(const std::string& path)
{
    TextLineReader reader;
    reader.open(path);
    std::string head;
    bool headingRead = false;
    while (!reader.eof()) {
        const std::string line = reader.readLine(kHeadLineLength);
        if (!IsTextLine(line)) break;   // a binary file, or text in UTF-16
        if (isUnitEntry(line)) return true;
        if (headingRead) continue;
        head += line;
        head += '\n';
        if (head.size() >= kHeadLength) {
            if (hasProjectHeading(head)) return true;
            headingRead = true;
        }
    }
    return !headingRead && hasProjectHeading(head);
}

void RequireProject(const std::string& path)
{
    if (!LooksLikeProject(path)) throw EUnrecognisedFile(path, " does not look like a Delphi or Lazarus project");
}
