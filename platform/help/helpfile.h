// The help topic file (PELBURY.HLP) that the help viewer shows.
//
// A plain UTF-8 text file of lines. A line that starts with ';' is a comment.
// A line that starts with '.' is a directive; every other line is body text of
// the current topic. A body line that has to start with '.', ';' or '\' is
// written with a '\' in front, which is dropped.
//
// Directives before the first topic describe the file:
//     .title TEXT         the file's title, shown in the viewer's caption
//     .contents ID        the topic shown for a contents request (default:
//                         the first topic)
// Each topic starts with .topic and takes the directives that follow it:
//     .topic ID           a new topic; ID is letters, digits, '-' and '_',
//                         unique in the file
//     .title TEXT         the topic's title (required)
//     .context N [N...]   context numbers that open this topic (decimal,
//                         unique in the file)
//     .keywords A; B; C   index keywords, separated by ';'
//
// Body markup, line by line:
//     an empty line       ends a paragraph or a list
//     = TEXT              a heading inside the topic
//     * TEXT              an item of a bulleted list
//     # TEXT              a step of a numbered list
//     two leading blanks  continue the list item above
//     four leading blanks outside a list: an example, shown as typed
//     other lines         run together into a paragraph
// Within a line, **TEXT** is bold and [[ID]] or [[ID|TEXT]] is a link to the
// topic ID (its title when no TEXT is given). Every link must name a topic of
// the file.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace help {

struct Topic {
    std::string id;
    std::string title;
    std::vector<unsigned long> contexts;
    std::vector<std::string> keywords;
    std::vector<std::string> body;   // raw body lines, escapes resolved
    int line = 0;                    // line of its .topic directive
};

class HelpFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HelpFile {
public:
    std::string title;
    std::vector<Topic> topics;

    const Topic* contents() const;
    const Topic* byId(std::string_view id) const;
    const Topic* byContext(unsigned long context) const;

    // Every keyword of the file that starts with `prefix` (leading blanks of
    // the prefix ignored), letters compared without regard to case, in index
    // order. Each keyword is listed once, in its first spelling.
    std::vector<std::string> keywordsStartingWith(std::string_view prefix) const;
    // The topics that carry `keyword` (no regard to case), in file order.
    std::vector<const Topic*> topicsForKeyword(std::string_view keyword) const;

    // The topic as an HTML fragment: its title and body, links as
    // <a href="topic:ID">.
    std::string topicHtml(const Topic& topic) const;

private:
    friend HelpFile parseHelpFile(std::string_view text);
    std::string contentsId_;
};

// Parses the text of a help file. Throws HelpFileError "line N: ..." for
// anything that breaks the format.
HelpFile parseHelpFile(std::string_view text);
// Reads and parses a host file. Throws HelpFileError naming the file.
HelpFile loadHelpFile(const std::string& hostPath);

// Escapes &, <, > and " for HTML.
std::string htmlEscape(std::string_view text);

} // namespace help
