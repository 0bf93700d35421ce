// What one Pascal source file says about the files it is built from: the
// units of its uses clauses, its include files, its resources and the files
// its {#BACKUP} comments name; and, asked apart as few need them, the string
// values it defines, which an "in" path may be built from. Conditional sections are read through,
// every branch of them, so a unit or a file one platform needs is never
// missed. Each name keeps where it stands in the text, as an offset that
// LineAt turns into a line when one is wanted: counting lines for every name
// would cost more than reading the rest of the file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One operand of an "in" path joined with '+': a string or a name.
struct PathPart {
    bool isName = false;
    std::string text;   // the string's characters, or the name as written
};

struct UsedUnit {
    std::string name;                  // dotted parts joined by '.'
    std::optional<std::string> path;   // the quoted path after "in"
    // The text after "in" when it is not a quoted path but an expression,
    // blanks run together; nothing when there is no "in".
    std::optional<std::string> expression;
    // The expression's operands when it only joins strings and names.
    std::vector<PathPart> parts;
    std::size_t offset = 0;
};

struct IncludedFile {
    std::string name;
    bool inUses = false;   // named inside a uses clause, so it may go on with the list
    std::size_t offset = 0;
};

struct ResourceFile {
    std::string name;   // as written; '*' stands for the source's own name
    std::size_t offset = 0;
    // The first of "{$R 'x.res' 'x.rc'}": the build makes it from the second.
    bool made = false;
};

// {$DEFINE NAME:='value'} and NAME = 'value', a string each.
struct Definition {
    std::string name;   // in capitals
    std::string value;
};

struct SourceFacts {
    std::vector<UsedUnit> units;
    std::vector<IncludedFile> includes;
    std::vector<ResourceFile> resources;
    std::vector<std::string> backups;
};

// `startsInUses` reads the text as the inside of a uses clause, for an
// include file named in one.
SourceFacts ReadPascalSource(std::string_view text, bool startsInUses = false);

// {$DEFINE NAME:='value'} and NAME = 'value' (in capitals), in their order.
std::vector<Definition> ReadDefinitions(std::string_view text);

// The lines of a text, to tell which one holds an offset (counting from 1):
// a CR LF ends a line, so does a CR or an LF alone.
class LineIndex {
public:
    explicit LineIndex(std::string_view text);
    std::size_t lineAt(std::size_t offset) const;

private:
    std::vector<std::size_t> starts_;   // of the second line on
};
