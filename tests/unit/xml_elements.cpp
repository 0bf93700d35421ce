// The one-pass reader of Lazarus's XML files: elements, their Value
// attributes and lines, and what it passes over or stops at.
#include "core/project/XmlElements.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAreArray;

namespace {

// Each event as "<name Value>@line" or "</name>".
std::vector<std::string> events(std::string_view xml)
{
    XmlElements reader(xml);
    std::vector<std::string> out;
    for (auto e = reader.next(); e != XmlElements::Done; e = reader.next()) {
        if (e == XmlElements::End) {
            out.push_back("</" + std::string(reader.name()) + ">");
            continue;
        }
        std::string shown = "<" + std::string(reader.name());
        if (reader.hasAttribute("Value")) shown += " " + reader.attribute("Value");
        out.push_back(shown + ">@" + std::to_string(reader.line()));
    }
    return out;
}

} // namespace

TEST(XmlElements, ElementsTheirValuesAndLines)
{
    struct Case {
        const char* name;
        std::string xml;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"a declaration, nesting, an empty element, its line",
         "<?xml version=\"1.0\"?>\n<CONFIG>\n  <A Value=\"x\"/>\n</CONFIG>\n",
         {"<CONFIG>@2", "<A x>@3", "</A>", "</CONFIG>"}},
        {"comments, CDATA, a doctype and text are passed over",
         "<!DOCTYPE c><c><!-- <no/> -->text<![CDATA[<no/>]]><b Value='y' Other=\"z\"></b></c>",
         {"<c>@1", "<b y>@1", "</b>", "</c>"}},
        {"entities and character references decoded; an unknown one kept",
         "<a Value=\"R&amp;D &lt;&gt; &quot;q&quot; &apos; &#65;&#x42;&#xe9; &bogus;\"/>",
         {"<a R&D <> \"q\" ' AB\xc3\xa9 &bogus;>@1", "</a>"}},
        {"blanks around the equals sign and inside the tag",
         "<a\n  Value = \"v\"\n/><b Value=\"w\" >",
         {"<a v>@1", "</a>", "<b w>@3"}},
        {"a file cut off in a tag gives what came before",
         "<a Value=\"1\"/><b Value=\"2", {"<a 1>@1", "</a>"}},
        {"an attribute without a value ends the reading", "<a/><b Value><c/>", {"<a>@1", "</a>"}},
        {"nothing at all", "", {}},
    };
    for (const auto& c : cases) EXPECT_THAT(events(c.xml), ElementsAreArray(c.events)) << c.name;
}
