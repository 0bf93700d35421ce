// JSON strings for --json: what must be escaped, UTF-8 kept as it is, and a
// byte that is not UTF-8 kept recoverable.
#include "cli/Json.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonText, StringsEscapeWhatJsonForbidsAndKeepEveryByteRecoverable)
{
    struct Case {
        const char* name;
        std::string text, json;
    } cases[] = {
        {"plain", "C:\\PROJ\\U.PAS", "\"C:\\\\PROJ\\\\U.PAS\""},
        {"quote and controls", "a\"b\n\r\t\x01\x7f", "\"a\\\"b\\n\\r\\t\\u0001\\u007f\""},
        {"NUL", std::string("a\0b", 3), "\"a\\u0000b\""},
        {"C1 control in UTF-8", "a\xc2\x9b" "1m", "\"a\\u009b1m\""},
        {"UTF-8 kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\xbe", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\xbe\""},
        {"Latin-1 byte", "caf\xe9", "\"caf\\udce9\""},
        {"cut sequence at the end", "x\xe2\x82", "\"x\\udce2\\udc82\""},
        {"overlong", "\xc0\xaf", "\"\\udcc0\\udcaf\""},
        {"encoded surrogate", "\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::json::String(c.text), c.json) << c.name;
}

TEST(JsonText, ObjectsAndArraysJoinTheirValues)
{
    using namespace cli::json;
    EXPECT_EQ(Object().str(), "{}");
    EXPECT_EQ(Array().str(), "[]");
    const std::string nested =
        Object().text("a", "x").add("n", Number(-3)).add("l", Array().add(Boolean(true)).add(Null).str()).str();
    EXPECT_EQ(nested, "{\"a\": \"x\", \"n\": -3, \"l\": [true, null]}");
}

} // namespace
