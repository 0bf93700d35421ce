#include "core/helpers/Helpers.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

TEST(FormatNumber, GroupsByThreeWithComma)
{
    // The sign takes no part in the grouping, so -999 gets no comma. The smallest value has no
    // positive counterpart in 64 bits, so it cannot be formatted by negating it first.
    struct Case {
        std::int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-1, "-1"},
        {999, "999"},
        {-999, "-999"},
        {1000, "1,000"},
        {-1000, "-1,000"},
        {100000, "100,000"},
        {237567, "237,567"},
        {3000000000LL, "3,000,000,000"},
        {-3000000000LL, "-3,000,000,000"},
        {9007199254740993LL, "9,007,199,254,740,993"},   // not representable as a double
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value, ","), c.text) << c.value;
}

TEST(FormatNumber, UsesTheGivenSeparator)
{
    EXPECT_EQ(FormatNumber(1234567, "."), "1.234.567");
    EXPECT_EQ(FormatNumber(1234567, "\u202f"), "1\u202f234\u202f567");   // several bytes
    // An empty separator falls back to the comma; it does not turn grouping off.
    EXPECT_EQ(FormatNumber(1234567, ""), "1,234,567");
}

TEST(FormatNumber, FollowsTheSystemLocale)
{
    // Follows the machine's locale, with the same comma fallback when the locale has no separator.
    std::string sep = QLocale::system().groupSeparator().toStdString();
    if (sep.empty()) sep = ",";
    EXPECT_EQ(FormatNumber(-1234567), "-1" + sep + "234" + sep + "567");
}

TEST(Backslash, AddAndRemove)
{
    // 255 characters is the limit: a full path comes back without a backslash added, while one of
    // 254 still has room for it. Removal takes off a single backslash, so a doubled one leaves one
    // behind.
    const std::string full(255, 'A');
    const std::string almost(254, 'A');
    struct Case {
        std::string text, added, removed;
    };
    const Case cases[] = {
        {"", "\\", ""},
        {"\\", "\\", ""},
        {"C:", "C:\\", "C:"},
        {"C:\\", "C:\\", "C:"},
        {"C:\\DATA", "C:\\DATA\\", "C:\\DATA"},
        {"C:\\DATA\\\\", "C:\\DATA\\\\", "C:\\DATA\\"},
        {full, full, full},
        {almost, almost + "\\", almost},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddBackslash(c.text), c.added) << c.text;
        EXPECT_EQ(RemoveBackslash(c.text), c.removed) << c.text;
    }
    // Root directories join uniformly with "\NAME".
    EXPECT_EQ(RemoveBackslash("C:\\") + "\\PKZ.BAT", "C:\\PKZ.BAT");
}
