/*
 * Checks the numbered texts that LoadStr returns: the exact wording of some, the full set of
 * numbers in use, and the leading blank of the status texts. The tests share no state and can run
 * in any order. A text added or dropped needs a change to the expected set, and a reworded one may
 * need a change to the exact texts.
 */
#include "resources/strings.h"

#include <gtest/gtest.h>

#include <set>

TEST(StringTable, ExactTexts)
{
    struct Case {
        int id;
        const char* text;
    };
    // Blanks at either end are part of a text and are compared too, as in "The file ".
    const Case cases[] = {
        {997, "PELBURY.HLP"},
        {998, "Pelbury"},
        {1002, "PELBURY.INI"},
        {1009, "Cannot find the files PKZ.BAT and/or PKZIP.EXE. Please make sure they are in the Quorvel program "
               "directory."},
        {1010, "There is only "},
        {1016, "The file "},
        {1022, " already exists on the target disk, Would you like to overwrite it?'"},
        {1024, "Using this function will read and revert back to your project .DPR file. This will also clear the "
               "current backup list. Make sure you save it if you need to before continuing. "},
        {1041, "Delphi Project (*.dpr)|*.dpr|All Files (*.*)|*.*"},
        {1059, " Ready"},
        {1062, "<none>"},
        {1091, " Will shell to DOS to .ZIP the backup list to... "},
        {1093, " does not exists! Will remove it from the backup list."},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadStr(c.id), c.text) << c.id;
}

TEST(StringTable, HoldsExactlyTheProgramsNumbers)
{
    const std::set<int> expected = {997,  998,  1001, 1002, 1003, 1004, 1008, 1009, 1010, 1011, 1012, 1013,
                                    1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025,
                                    1040, 1041, 1042, 1043, 1056, 1057, 1058, 1059, 1060, 1061, 1062, 1063,
                                    1064, 1065, 1066, 1067, 1073, 1074, 1075, 1076, 1091, 1092, 1093};
    std::set<int> present;
    // An unused number, even a negative one, must give an empty string. The range reaches far
    // beyond 997 to 1093, so that stray entries show up.
    for (int id = -2000; id <= 5000; ++id)
        if (!LoadStr(id).empty()) present.insert(id);
    EXPECT_EQ(present, expected);
}

TEST(StringTable, StatusTextsStartWithOneBlank)
{
    for (int id : {1056, 1057, 1058, 1059, 1060, 1061, 1063, 1064, 1065, 1066, 1067}) {
        const std::string text = LoadStr(id);
        // Ends the test on a shorter text, since text[1] is read below.
        ASSERT_GE(text.size(), 2u) << id;
        EXPECT_EQ(text[0], ' ') << id;
        EXPECT_NE(text[1], ' ') << id;
    }
}
