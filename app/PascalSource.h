// What one Pascal source file says about the files it is built from: the
// units of its uses clauses, its include files, its resources and the files
// its {#BACKUP} comments name. Conditional sections are read through, every
// branch of them, so a unit or a file one platform needs is never missed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UsedUnit {
    std::string name;                  // dotted parts joined by '.'
    std::optional<std::string> path;   // the quoted path after "in"
    // The text after "in" when it is not a quoted path but an expression,
    // blanks run together; nothing when there is no "in".
    std::optional<std::string> expression;
};

struct IncludedFile {
    std::string name;
    bool inUses = false;   // named inside a uses clause, so it may go on with the list
};

struct SourceFacts {
    std::vector<UsedUnit> units;
    std::vector<IncludedFile> includes;
    std::vector<std::string> resources;   // as written; '*' stands for the source's own name
    std::vector<std::string> backups;
};

// `startsInUses` reads the text as the inside of a uses clause, for an
// include file named in one.
SourceFacts ReadPascalSource(std::string_view text, bool startsInUses = false);
