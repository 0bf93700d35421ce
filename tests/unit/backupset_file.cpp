// Backup set files: the bytes written, every rule of reading, and a failed
// save that must leave the previous set untouched.
#include "platform/testing/faults.h"
#include "core/project/BackupSet.h"
#include "core/helpers/Helpers.h"
#include "support/mapped_drive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

// Entries go in through add, so the order given here does not survive. The first test passes
// UNIT2.PAS, p.dpr, UNIT1.PAS and finds p.dpr, UNIT1.PAS, UNIT2.PAS in the file. The order ignores
// case: by byte value the capital U would come before the small p.
SortedStringList listOf(std::initializer_list<const char*> items)
{
    SortedStringList l;
    for (const char* i : items) l.add(i);
    return l;
}

} // namespace

TEST(BackupSetFile, WrittenWithCrLfInListOrderAndReadBack)
{
    MappedDrive drive;
    const SortedStringList entries = listOf({"C:\\P\\UNIT2.PAS", "C:\\P\\p.dpr", "C:\\P\\UNIT1.PAS"});
    ASSERT_EQ(WriteBackupSet("C:\\SETS\\A.DBB", "Weekly", "C:\\P\\p.dpr", "1/2/24 10:00:00", entries),
              dos::PathNotFound);   // the directory must exist
    drive.mkdir("sets");
    ASSERT_EQ(WriteBackupSet("C:\\SETS\\A.DBB", "Weekly", "C:\\P\\p.dpr", "1/2/24 10:00:00", entries), dos::Ok);
    EXPECT_EQ(drive.read("sets/A.DBB"),
              "Weekly\r\nC:\\P\\p.dpr\r\n1/2/24 10:00:00\r\nC:\\P\\p.dpr\r\nC:\\P\\UNIT1.PAS\r\nC:\\P\\UNIT2.PAS\r\n");

    // The set is opened in small letters although its host file is called A.DBB, so finding it
    // must not depend on case.
    const BackupSetData back = ReadBackupSet("c:\\sets\\a.dbb");
    EXPECT_EQ(back.setName, "Weekly");
    EXPECT_EQ(back.projectFile, "C:\\P\\p.dpr");
    EXPECT_EQ(back.date, "1/2/24 10:00:00");
    EXPECT_THAT(back.entries, ElementsAre("C:\\P\\p.dpr", "C:\\P\\UNIT1.PAS", "C:\\P\\UNIT2.PAS"));

    // An empty list and empty texts: three empty lines, read back as one empty entry.
    ASSERT_EQ(WriteBackupSet("C:\\SETS\\E.DBB", "", "", "", SortedStringList()), dos::Ok);
    EXPECT_EQ(drive.read("sets/E.DBB"), "\r\n\r\n\r\n");
    EXPECT_THAT(ReadBackupSet("C:\\SETS\\E.DBB").entries, ElementsAre(""));
}

TEST(BackupSetFile, RulesOfReading)
{
    const std::string s200(200, 's'), s140(140, 'n'), s60(60, 'd'), s300(300, 'p');
    struct Case {
        const char* name;
        std::string bytes;
        BackupSetData expected;
    };
    const Case cases[] = {
        {"exactly three lines", "N\r\nP\r\nD\r\n", {"N", "P", "D", {""}}},
        {"a blank line after the last entry", "N\r\nP\r\nD\r\nA\r\n\r\n", {"N", "P", "D", {"A", ""}}},
        {"no line end after the last entry", "N\r\nP\r\nD\r\nA\r\nB", {"N", "P", "D", {"A", "B"}}},
        {"empty lines among the entries", "N\r\nP\r\nD\r\nA\r\n\r\nB\r\n", {"N", "P", "D", {"A", "", "B"}}},
        {"empty file", "", {"", "", "", {""}}},
        {"one line", "N", {"N", "", "", {""}}},
        {"line feeds alone end lines", "Name\nC:\\P.DPR\nDate\nC:\\A\n", {"Name", "C:\\P.DPR", "Date", {"C:\\A"}}},
        {"carriage returns alone end lines", "N\rP\rD\rA\rB\r", {"N", "P", "D", {"A", "B"}}},
        {"an LF after a CR belongs to it, a second one ends an empty line", "N\r\n\nP\r\nD\r\n",
         {"N", "", "P", {"D"}}},
        {"Ctrl-Z in the entries ends the list", "N\r\nP\r\nD\r\nA\r\nB\x1a" "C\r\nD\r\n", {"N", "P", "D", {"A", "B"}}},
        {"Ctrl-Z in the header", "N\r\nP\x1a" "D\r\n", {"N", "P", "", {""}}},
        {"capacities 128/255/50/128", s140 + "\r\n" + s300 + "\r\n" + s60 + "\r\n" + s200 + "\r\nB\r\n",
         {s140.substr(0, 128), s300.substr(0, 255), s60.substr(0, 50), {s200.substr(0, 128), "B"}}},
        {"bytes kept as they are", "Caf\xe9\r\nP\r\nD\r\n\xff\x01\r\n", {"Caf\xe9", "P", "D", {"\xff\x01"}}},
    };
    MappedDrive drive;
    for (const auto& c : cases) {
        drive.write("s.dbb", c.bytes);
        const BackupSetData got = ReadBackupSet("C:\\S.DBB");
        EXPECT_EQ(got.setName, c.expected.setName) << c.name;
        EXPECT_EQ(got.projectFile, c.expected.projectFile) << c.name;
        EXPECT_EQ(got.date, c.expected.date) << c.name;
        EXPECT_EQ(got.entries, c.expected.entries) << c.name;
    }
}

TEST(BackupSetFile, AFailedReadKeepsWhatArrivedAndNamesTheFile)
{
    MappedDrive drive;
    // Entries beyond the first block the reader asks for.
    std::string bytes = "Name\r\nC:\\P.DPR\r\nDate\r\n";
    // An entry line takes 18 characters and the digits of its number, which makes about 65,000
    // bytes in all, enough that the reader has to ask a second time.
    for (int i = 0; i < 3000; ++i) bytes += "C:\\PROJ\\UNIT" + std::to_string(i) + ".PAS\r\n";
    drive.write("big.dbb", bytes);
    BackupSetData got;
    bool cleared = false;
    dos::injectReadFault(2, dos::ReadFault);
    // The form with callbacks hands over each piece as it is parsed, so what came before the fault
    // is still in got after the exception. A returned BackupSetData would be lost with it.
    EXPECT_THROW(ReadBackupSet("C:\\BIG.DBB", {[&](const std::string& s) { got.setName = s; },
                                               [&](const std::string& s) { got.projectFile = s; },
                                               [&](const std::string& s) { got.date = s; }, [&] { cleared = true; },
                                               [&](const std::string& s) { got.entries.push_back(s); }}),
                 EFReadError);
    dos::clearFaults();
    EXPECT_EQ(got.setName, "Name");
    EXPECT_TRUE(cleared);
    // The bounds are loose so that they do not depend on the block size. More than ten shows that
    // entries of the first block were delivered, fewer than 3000 that the fault did cut the
    // reading short.
    EXPECT_GT(got.entries.size(), 10u);
    EXPECT_LT(got.entries.size(), 3000u);
    EXPECT_EQ(got.entries.front(), "C:\\PROJ\\UNIT0.PAS");

    EXPECT_THROW(ReadBackupSet("C:\\NONE.DBB"), EFOpenError);
}

TEST(BackupSetFile, AFullDiskLeavesThePreviousSetByteForByteAndNoTemporaryBehind)
{
    MappedDrive drive;
    const std::string old = "Old\r\nC:\\P.DPR\r\nthen\r\nC:\\P\\UNIT1.PAS\r\n";
    drive.write("sets/a.dbb", old);
    SortedStringList big;
    // About 789,000 bytes of entries, so the new set is far larger than the old one it is meant to
    // replace.
    for (int i = 0; i < 20000; ++i) big.add("C:\\PROJ\\SOME\\LONGER\\PATH\\UNIT" + std::to_string(i) + ".PAS");
    dos::injectWriteFault(1, dos::DiskFull);
    EXPECT_EQ(WriteBackupSet("C:\\SETS\\A.DBB", "New", "C:\\P.DPR", "now", big), dos::DiskFull);
    dos::clearFaults();
    EXPECT_EQ(drive.read("sets/a.dbb"), old);
    // The one entry is the old set itself. A temporary left behind would make it two.
    EXPECT_EQ(drive.entries("sets"), 1u);
}

TEST(BackupSetFile, DateTextLeavesOutTheTimeOnlyAtMidnight)
{
    const QDate day(2024, 3, 9);
    const QDateTime midnight(day, QTime(0, 0, 0));
    // Still 0:00:00 in whole seconds. The 999 milliseconds must not bring the time into the text,
    // while one full second, as in later, must.
    const QDateTime justAfter(day, QTime(0, 0, 0, 999));
    const QDateTime later(day, QTime(0, 0, 1));
    EXPECT_EQ(DateTimeToStr(midnight), DateTimeToStr(justAfter));
    EXPECT_EQ(DateTimeToStr(later), DateAndTimeText(later));
    // Searching backwards from position 0 can match only there, so this is a test for a prefix:
    // the long text is the short one, a space and, by the size check that follows, at least one
    // more character.
    EXPECT_EQ(DateAndTimeText(midnight).rfind(DateTimeToStr(midnight) + " ", 0), 0u);
    EXPECT_GT(DateAndTimeText(midnight).size(), DateTimeToStr(midnight).size() + 1);
    // No time zone in the long time: the old platform's never had one.
    EXPECT_EQ(DateAndTimeText(later).find("UTC"), std::string::npos);
}
