/*
 * Turns the text of a help file into topics, answers look-ups on them and renders a topic as HTML.
 * Loading reads the file whole and parses it in two passes: the first collects directives and body
 * lines, the second checks titles and link targets, which may lie further down the file. The
 * look-ups are linear scans that return pointers into the topic list, so those pointers last only
 * as long as that list is left unchanged. The link check and the renderer share one inline
 * scanner, so both agree on what counts as a link. Format errors travel as exceptions that carry a
 * line number where one applies.
 */
#include "platform/help/helpfile.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace help {
namespace {

// Only A to Z are changed, so the bytes of multi-byte UTF-8 characters pass through untouched;
// accented capitals therefore stay distinct from their small letters.
std::string fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool isBlank(std::string_view s)
{
    return trim(s).empty();
}

// The narrow character set keeps '|' and ']' out of IDs, so an ID inside a link always ends where
// the scanner expects. Rejecting the empty ID also matters to contents(), which looks up an empty
// string when no contents topic was named.
bool validId(std::string_view id)
{
    if (id.empty()) return false;
    for (char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

[[noreturn]] void fail(int line, const std::string& message)
{
    throw HelpFileError("line " + std::to_string(line) + ": " + message);
}

// The target is the ID as written, trimmed but not checked; looking it up is left to the receiver
// of the link.
struct Link {
    std::string target;
    std::string label;   // empty: the target's title
};

// Walks a body line: plain text pieces, bold toggles and links, in order.
void scanInline(std::string_view text, const std::function<void(std::string_view)>& plain,
                const std::function<void()>& bold, const std::function<void(const Link&)>& link)
{
    // run marks the start of plain text not yet handed over, and i is the scan position. For "see
    // [[a|B]] now" the link starts at 4 and closes at 9, so "see " goes out first, then target "a"
    // with label "B", and both indexes move to 11, leaving " now" for the last call.
    std::size_t i = 0, run = 0;
    while (i < text.size()) {
        if (text.compare(i, 2, "[[") == 0) {
            std::size_t close = text.find("]]", i + 2);
            // Without a closing "]]" the brackets fall through and stay ordinary text.
            if (close != std::string_view::npos) {
                plain(text.substr(run, i - run));
                std::string_view inner = text.substr(i + 2, close - i - 2);
                std::size_t bar = inner.find('|');
                Link l;
                // With no bar, bar is npos and substr takes the whole inner text as the target.
                l.target = std::string(trim(inner.substr(0, bar)));
                if (bar != std::string_view::npos) l.label = std::string(trim(inner.substr(bar + 1)));
                link(l);
                i = run = close + 2;
                continue;
            }
        }
        // Only toggles are reported; pairing them up is the receiver's job. Asterisks inside a
        // link never get here, because the link branch has already skipped past them.
        if (text.compare(i, 2, "**") == 0) {
            plain(text.substr(run, i - run));
            bold();
            i = run = i + 2;
            continue;
        }
        ++i;
    }
    plain(text.substr(run));
}

} // namespace

std::string htmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Without a .contents directive the ID is empty and matches no parsed topic, so the first topic is
// used. Null comes back only for a file without topics, which parseHelpFile() never returns.
const Topic* HelpFile::contents() const
{
    if (const Topic* t = byId(contentsId_)) return t;
    return topics.empty() ? nullptr : &topics.front();
}

const Topic* HelpFile::byId(std::string_view id) const
{
    for (const Topic& t : topics)
        if (t.id == id) return &t;
    return nullptr;
}

const Topic* HelpFile::byContext(unsigned long context) const
{
    for (const Topic& t : topics)
        for (unsigned long c : t.contexts)
            if (c == context) return &t;
    return nullptr;
}

std::vector<std::string> HelpFile::keywordsStartingWith(std::string_view prefix) const
{
    while (!prefix.empty() && (prefix.front() == ' ' || prefix.front() == '\t')) prefix.remove_prefix(1);
    // An empty prefix matches every keyword, which gives the full index. Trailing blanks are kept,
    // so "print " finds "print setup" but not "printer".
    std::string p = fold(prefix);
    std::map<std::string, std::string> index;   // folded -> first spelling
    for (const Topic& t : topics)
        for (const std::string& k : t.keywords) {
            std::string f = fold(k);
            // emplace leaves an existing entry alone, which is what keeps the first spelling. The
            // map's key order, bytewise on the folded text, becomes the order of the result.
            if (f.compare(0, p.size(), p) == 0) index.emplace(std::move(f), k);
        }
    std::vector<std::string> out;
    out.reserve(index.size());
    for (auto& [f, k] : index) out.push_back(k);
    return out;
}

std::vector<const Topic*> HelpFile::topicsForKeyword(std::string_view keyword) const
{
    std::string k = fold(trim(keyword));
    std::vector<const Topic*> out;
    for (const Topic& t : topics)
        for (const std::string& kw : t.keywords)
            if (fold(kw) == k) {
                out.push_back(&t);
                // One match is enough; without the break a topic listing the same keyword in two
                // spellings would appear twice.
                break;
            }
    return out;
}

// Builds the fragment line by line as a small state machine: block is the element now open and
// itemOpen tells whether an <li> inside it still needs closing. The lines "* a", "  b", "# c"
// become <ul><li>a b</li></ul> followed by <ol><li>c</li></ol>.
std::string HelpFile::topicHtml(const Topic& topic) const
{
    std::string out = "<h2>" + htmlEscape(topic.title) + "</h2>\n";
    enum class Block { None, Para, Bullets, Steps, Example } block = Block::None;
    bool itemOpen = false;

    auto inlineHtml = [this](std::string_view text) {
        std::string html;
        bool boldOpen = false;
        scanInline(
            text, [&](std::string_view s) { html += htmlEscape(s); },
            [&] {
                html += boldOpen ? "</b>" : "<b>";
                boldOpen = !boldOpen;
            },
            [&](const Link& l) {
                const Topic* target = byId(l.target);
                // The label falls back from the written text to the target's title, then to the
                // bare ID when the topic does not exist.
                std::string label = !l.label.empty() ? l.label : target ? target->title : l.target;
                html += "<a href=\"topic:" + htmlEscape(l.target) + "\">" + htmlEscape(label) + "</a>";
            });
        // Bold cannot run over into the next line; an unpaired ** is closed here so that the tags
        // stay balanced.
        if (boldOpen) html += "</b>";
        return html;
    };
    // Closes the item before its list. With nothing open it does nothing, so callers need not
    // check the state first.
    auto closeBlock = [&] {
        if (itemOpen) out += "</li>";
        itemOpen = false;
        switch (block) {
        case Block::Para: out += "</p>\n"; break;
        case Block::Bullets: out += "</ul>\n"; break;
        case Block::Steps: out += "</ol>\n"; break;
        case Block::Example: out += "</pre>\n"; break;
        case Block::None: break;
        }
        block = Block::None;
    };
    // A step after a bullet, or the reverse, ends the old list and opens a new one; an item of the
    // same kind only closes the item before it.
    auto startItem = [&](Block list, std::string_view text) {
        if (block != list) {
            closeBlock();
            out += list == Block::Bullets ? "<ul>" : "<ol>";
            block = list;
        }
        if (itemOpen) out += "</li>";
        out += "<li>" + inlineHtml(trim(text));
        itemOpen = true;
    };

    for (const std::string& line : topic.body) {
        std::string_view l = line;
        if (isBlank(l)) {
            closeBlock();
        } else if (l.rfind("= ", 0) == 0) {
            closeBlock();
            out += "<h3>" + inlineHtml(trim(l.substr(2))) + "</h3>\n";
        } else if (l.rfind("* ", 0) == 0) {
            startItem(Block::Bullets, l.substr(2));
        } else if (l.rfind("# ", 0) == 0) {
            startItem(Block::Steps, l.substr(2));
        } else if (itemOpen && l.rfind("  ", 0) == 0) {
            // This test comes before the four-blank one, so inside a list a deeper indent still
            // continues the item instead of starting an example.
            out += " " + inlineHtml(trim(l));
        } else if (l.rfind("    ", 0) == 0) {
            if (block != Block::Example) {
                closeBlock();
                out += "<pre>";
                block = Block::Example;
            } else {
                // The line feed is written between example lines, not after each, so no empty line
                // appears before </pre>.
                out += "\n";
            }
            out += htmlEscape(l.substr(4));
        } else {
            if (block != Block::Para) {
                closeBlock();
                out += "<p>";
                block = Block::Para;
            } else {
                out += " ";
            }
            out += inlineHtml(trim(l));
        }
    }
    closeBlock();
    return out;
}

HelpFile parseHelpFile(std::string_view text)
{
    HelpFile file;
    std::vector<std::vector<int>> bodyLines;   // line numbers of each topic's body
    std::map<unsigned long, int> contextLines;
    std::map<std::string, int, std::less<>> idLines;
    int contentsLine = 0;
    // Points into file.topics, which may move its elements as it grows; the .topic branch sets it
    // anew after each push_back. Null means that no topic has begun yet.
    Topic* cur = nullptr;

    int n = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // A last line without a line feed is still read, while a final line feed adds no empty
        // line after it.
        pos = end == std::string_view::npos ? text.size() : end + 1;
        ++n;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Comments and directives are recognised before the leading backslash is removed, so an
        // escaped '.' or ';' reaches the body as text. Comment lines are still counted in n.
        if (!line.empty() && line.front() == ';') continue;
        if (!line.empty() && line.front() == '.') {
            std::size_t blank = line.find_first_of(" \t");
            std::string_view name = line.substr(0, blank);
            std::string_view arg = blank == std::string_view::npos ? std::string_view() : trim(line.substr(blank));
            if (name == ".topic") {
                if (!validId(arg)) fail(n, "a topic needs an ID of letters, digits, '-' and '_'");
                if (auto it = idLines.find(arg); it != idLines.end())
                    fail(n, "topic " + std::string(arg) + " is already defined on line " + std::to_string(it->second));
                idLines.emplace(std::string(arg), n);
                file.topics.push_back(Topic{std::string(arg), {}, {}, {}, {}, n});
                bodyLines.emplace_back();
                cur = &file.topics.back();
            } else if (name == ".title") {
                if (arg.empty()) fail(n, ".title needs a text");
                // The same directive names the file or a topic, depending on whether a topic has
                // begun. Since empty texts are refused, a non-empty title proves that an earlier
                // .title was seen.
                std::string& title = cur ? cur->title : file.title;
                if (!title.empty()) fail(n, "a second .title");
                title = std::string(arg);
            } else if (name == ".contents") {
                if (cur) fail(n, ".contents belongs before the first topic");
                if (arg.empty()) fail(n, ".contents needs a topic ID");
                file.contentsId_ = std::string(arg);
                // The ID can only be checked once all topics are known, so its line is kept for
                // the message; 0 means there was no directive.
                contentsLine = n;
            } else if (name == ".context") {
                if (!cur) fail(n, ".context outside a topic");
                if (arg.empty()) fail(n, ".context needs a number");
                std::istringstream numbers{std::string(arg)};
                std::string word;
                while (numbers >> word) {
                    unsigned long value = 0;
                    auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
                    // The whole word has to be a decimal number: "12x" stops at the x and "0x10"
                    // after the 0, and both are refused, as are values too large for the type.
                    if (ec != std::errc() || p != word.data() + word.size())
                        fail(n, "not a context number: " + word);
                    // Uniqueness goes by value, not spelling, so "7" and "007" clash, even on the
                    // same line.
                    if (auto it = contextLines.find(value); it != contextLines.end())
                        fail(n, "context number " + word + " is already used on line " + std::to_string(it->second));
                    contextLines.emplace(value, n);
                    cur->contexts.push_back(value);
                }
            } else if (name == ".keywords") {
                if (!cur) fail(n, ".keywords outside a topic");
                std::size_t start = 0;
                // start may equal the length: in "Files; Print;" it reaches 13 after the last
                // semicolon, and the empty piece left there is dropped.
                while (start <= arg.size()) {
                    std::size_t semi = arg.find(';', start);
                    std::string_view k = trim(arg.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
                    if (!k.empty()) cur->keywords.emplace_back(k);
                    if (semi == std::string_view::npos) break;
                    start = semi + 1;
                }
            } else {
                fail(n, "unknown directive " + std::string(name));
            }
            continue;
        }
        if (!cur) {
            if (!isBlank(line)) fail(n, "text before the first .topic");
            continue;
        }
        // Just one backslash goes, so a line meant to start with one is written with two.
        if (!line.empty() && line.front() == '\\') line.remove_prefix(1);
        cur->body.emplace_back(line);
        // Kept in step with body, one number per line, so that a bad link found later can be
        // reported at its own line.
        bodyLines.back().push_back(n);
    }

    if (file.topics.empty()) throw HelpFileError("the file holds no topics");
    // Checked after the loop because .contents stands before any topic is defined.
    if (contentsLine && !file.byId(file.contentsId_))
        fail(contentsLine, ".contents names no topic: " + file.contentsId_);
    for (std::size_t t = 0; t < file.topics.size(); ++t) {
        const Topic& topic = file.topics[t];
        if (topic.title.empty()) fail(topic.line, "topic " + topic.id + " has no .title");
        for (std::size_t b = 0; b < topic.body.size(); ++b) {
            // Only the link callback matters here; plain text and bold are ignored.
            scanInline(
                topic.body[b], [](std::string_view) {}, [] {},
                [&](const Link& l) {
                    if (!file.byId(l.target)) fail(bodyLines[t][b], "link to an unknown topic: " + l.target);
                });
        }
    }
    return file;
}

HelpFile loadHelpFile(const std::string& hostPath)
{
    // Binary mode hands the bytes over unchanged; the parser itself strips the carriage return of
    // CR LF lines.
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) throw HelpFileError("Cannot open help file " + hostPath);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw HelpFileError("Cannot read help file " + hostPath);
    try {
        return parseHelpFile(text.str());
    } catch (const HelpFileError& e) {
        throw HelpFileError(hostPath + ", " + e.what());
    }
}

} // namespace help
