// The help topic file: the shipped PELBURY.HLP, the format's rules, the
// keyword search and the rendering.
#include "platform/help/helpfile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using help::HelpFile;
using help::HelpFileError;
using help::parseHelpFile;

std::string shippedPath()
{
    return std::string(PELBURY_SOURCE_DIR) + "/resources/help/PELBURY.HLP";
}

TEST(ShippedHelpFile, EveryContextNumberOfTheProgramOpensItsDialogsTopic)
{
    // Checks the file in the source tree and the copy in the program directory, so a missing or
    // outdated copy fails as well.
    for (const std::string& path : {shippedPath(), std::string(PELBURY_PROGRAM_DIR) + "/PELBURY.HLP"}) {
        SCOPED_TRACE(path);
        HelpFile file = help::loadHelpFile(path);
        // These are the context numbers that the help client's tests send. The titles are
        // compared, so a number that moved to another topic is noticed, not just one that is gone.
        struct Case {
            unsigned long context;
            const char* title;
        } cases[] = {
            {1, "Append Files to List"},
            {19, "Exclude Files from Backup"},
            {20, "Select Backup Destination"},
            {21, "Pelbury Settings (preferences)"},
        };
        for (const Case& c : cases) {
            const help::Topic* t = file.byContext(c.context);
            ASSERT_NE(t, nullptr) << c.context;
            EXPECT_EQ(t->title, c.title);
        }
        ASSERT_NE(file.contents(), nullptr);
        EXPECT_EQ(file.contents()->id, "contents");
        EXPECT_EQ(file.title, "Pelbury Help");
    }
}

TEST(ShippedHelpFile, EveryTopicIsReachableFromTheContentsAndHasKeywords)
{
    HelpFile file = help::loadHelpFile(shippedPath());
    std::set<std::string> reached;
    // Walks the links from the contents page, taking them from the rendered HTML and not from the
    // source text, so what is followed is what a reader can click. The pointers refer into file,
    // which is not changed during the walk.
    std::vector<const help::Topic*> todo = {file.contents()};
    while (!todo.empty()) {
        const help::Topic* t = todo.back();
        todo.pop_back();
        // Topics link back to each other; skipping those already visited is what makes the loop
        // end.
        if (!reached.insert(t->id).second) continue;
        std::string html = file.topicHtml(*t);
        for (std::size_t at = html.find("href=\"topic:"); at != std::string::npos;
             at = html.find("href=\"topic:", at + 1)) {
            // The text href="topic: is 12 characters long, so start is the first character of the
            // ID, which runs to the closing quote.
            std::size_t start = at + 12;
            const help::Topic* target = file.byId(html.substr(start, html.find('"', start) - start));
            ASSERT_NE(target, nullptr);
            todo.push_back(target);
        }
    }
    for (const help::Topic& t : file.topics) {
        EXPECT_TRUE(reached.count(t.id)) << t.id << " cannot be reached from the contents";
        EXPECT_FALSE(t.keywords.empty()) << t.id << " has no keywords";
    }
}

TEST(HelpFileFormat, PartialKeySearchListsKeywordsStartingWithTheText)
{
    // The two topics share a keyword in different case, "backup" and "BACKUP". It must be listed
    // once, in the spelling that came first. The empty entry between two semicolons is dropped.
    HelpFile file = parseHelpFile(".topic a\n"
                                  ".title A\n"
                                  ".keywords Backup set; backup; ZIP\n"
                                  ".topic b\n"
                                  ".title B\n"
                                  ".keywords BACKUP; Backups; exclude list;  ; zip files\n");
    // Leading blanks in the typed text are ignored but a trailing one counts: "BACKUP " finds
    // "Backup set" and no longer "backup" or "Backups". In the order without case, "Backup set"
    // comes before "Backups" because a blank sorts before 's'.
    struct Case {
        const char* typed;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {"backup", "Backup set", "Backups", "exclude list", "ZIP", "zip files"}},
        {"back", {"backup", "Backup set", "Backups"}},
        {"BACKUP ", {"Backup set"}},
        {"   zi", {"ZIP", "zip files"}},
        {"zip files and more", {}},
        {"q", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(file.keywordsStartingWith(c.typed), c.expected) << '"' << c.typed << '"';

    std::vector<std::string> ids;
    // Here the whole keyword must match, apart from case: "backup" finds both topics, while
    // "backup s", the beginning of "Backup set", finds none.
    for (const help::Topic* t : file.topicsForKeyword("backup")) ids.push_back(t->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(file.topicsForKeyword("backup s").size(), 0u);
}

TEST(HelpFileFormat, BrokenFilesAreRefusedWithTheLine)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "no topics"},
        {"; only a comment\n", "no topics"},
        {"Some text\n.topic a\n.title A\n", "line 1: text before the first .topic"},
        {".topic a\n.title A\n.topic a\n.title Again\n", "line 3: topic a is already defined on line 1"},
        {".topic a b\n.title A\n", "line 1: a topic needs an ID"},
        {".topic a\n.title A\n.context 20\n.topic b\n.title B\n.context 7 20\n", "line 6: context number 20 is already used"},
        {".topic a\n.title A\n.context 2x\n", "line 3: not a context number: 2x"},
        {".context 1\n.topic a\n.title A\n", "line 1: .context outside a topic"},
        {".topic a\n.keywords x\n", "line 1: topic a has no .title"},
        {".topic a\n.title A\n.title Again\n", "line 3: a second .title"},
        {".topic a\n.title A\n.colour red\n", "line 3: unknown directive .colour"},
        {".topic a\n.title A\nSee [[b]].\n", "line 3: link to an unknown topic: b"},
        {".contents z\n.topic a\n.title A\n", "line 1: .contents names no topic: z"},
        {".topic a\n.title A\n.contents a\n", "line 3: .contents belongs before the first topic"},
    };
    for (const Case& c : cases) {
        try {
            parseHelpFile(c.text);
            // Reached only when nothing was thrown, that is, when a broken file was accepted.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const HelpFileError& e) {
            // Looks for the message inside the text, so anything the parser puts around it does
            // not matter.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(HelpFileFormat, LoadingAMissingFileNamesIt)
{
    try {
        help::loadHelpFile("/nonexistent/PELBURY.HLP");
        ADD_FAILURE();
    } catch (const HelpFileError& e) {
        // Compared as a whole, since the path is the part the user needs to see.
        EXPECT_STREQ(e.what(), "Cannot open help file /nonexistent/PELBURY.HLP");
    }
}

TEST(HelpFileFormat, TopicsRenderAsHtml)
{
    // The lines end in CR LF, and no CR may reach the output. The .title before the first topic
    // names the file, later ones name their topics. Topic a links to b before b is defined, so
    // link texts can be filled in only after the whole file has been read.
    HelpFile file = parseHelpFile(".title Demo\r\n"
                                  ".contents b\r\n"
                                  ".topic a\r\n"
                                  ".title Masks & <types>\r\n"
                                  "First line\r\n"
                                  "joins the **second**. See [[b]] or [[b|the other]].\r\n"
                                  "\r\n"
                                  "= Steps\r\n"
                                  "# One\r\n"
                                  "  more of one\r\n"
                                  "# Two\r\n"
                                  "* Dot\r\n"
                                  "\r\n"
                                  "    C:\\> pelbury <x>\r\n"
                                  "    second\r\n"
                                  "\\.topic stays text; [[not a link\r\n"
                                  "\\; neither is this a comment\r\n"
                                  ".topic b\r\n"
                                  ".title Other\r\n");
    EXPECT_EQ(file.title, "Demo");
    // .contents overrides the order in the file, where topic a comes first.
    EXPECT_EQ(file.contents()->id, "b");
    // Neighbouring lines are joined with a blank, and an indented line continues its list item.
    // Four blanks make a line preformatted and are taken off. [[b]] shows the title of its target,
    // [[b|the other]] the given text. A leading backslash keeps '.' and ';' as text and is
    // dropped, and "[[" without a closing pair stays as it is. '&', '<' and '>' are escaped in the
    // title and in preformatted text alike.
    EXPECT_EQ(file.topicHtml(*file.byId("a")),
              "<h2>Masks &amp; &lt;types&gt;</h2>\n"
              "<p>First line joins the <b>second</b>. See <a href=\"topic:b\">Other</a> or "
              "<a href=\"topic:b\">the other</a>.</p>\n"
              "<h3>Steps</h3>\n"
              "<ol><li>One more of one</li><li>Two</li></ol>\n"
              "<ul><li>Dot</li></ul>\n"
              "<pre>C:\\&gt; pelbury &lt;x&gt;\nsecond</pre>\n"
              "<p>.topic stays text; [[not a link ; neither is this a comment</p>\n");
}

} // namespace
