// Telling backup sets and projects from other files: every set the program
// writes, in any locale, and every project heading pass; text that only
// resembles them, binary files and text in UTF-16 do not.
#include "core/project/SourceRecognition.h"

#include "core/project/ListLoader.h"
#include "support/mapped_drive.h"

#include <QDateTime>
#include <QLocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

// A literal's bytes, NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}

} // namespace

TEST(SourceRecognition, TheDateLineOfEveryLocaleIsADateAndOtherTextsAreNot)
{
    const QDate date(2024, 3, 9);
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const std::string text = locale.toString(date, locale.dateFormat(QLocale::ShortFormat)).toStdString();
        EXPECT_TRUE(IsSetDate(text)) << locale.name().toStdString() << ": " << text;
    }
    for (const char* line : {"3/9/24 10:15:00", " 09.03.2024", "\t2024-03-09"}) EXPECT_TRUE(IsSetDate(line)) << line;
    for (const char* line : {"", "   ", "Date", "-", "bin:x:2:2:bin:/bin:/usr/sbin/nologin", "  Forms,"})
        EXPECT_FALSE(IsSetDate(line)) << line;
}

TEST(SourceRecognition, ASetIsReadWholeUnlessALineShowsItIsNone)
{
    MappedDrive drive;
    SortedStringList list;
    list.add("C:\\P\\A.PAS");
    ASSERT_EQ(WriteBackupSet("C:\\SAVED.DBB", "Saved", "C:\\P.DPR", DateTimeToStr(QDateTime::currentDateTime()), list),
              dos::Ok);
    EXPECT_EQ(ReadRecognisedBackupSet("C:\\SAVED.DBB").setName, "Saved") << "a set as the program writes it";
    // Any byte but NUL may be part of a host name, an escape included.
    drive.write("good.dbb", "Week\r\nC:\\P.DPR\r\n3/9/24\r\nC:\\P\\\x1b[31mRED.PAS\r\nC:\\P\\A.PAS\r\n");
    const BackupSetData set = ReadRecognisedBackupSet("C:\\GOOD.DBB");
    EXPECT_EQ(set.date, "3/9/24");
    EXPECT_THAT(set.entries, ElementsAre("C:\\P\\\x1b[31mRED.PAS", "C:\\P\\A.PAS"));

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case refused[] = {
        {"a Pascal project", "program Ledger;\r\n\r\nuses\r\n  Forms;\r\n"},
        {"a password file", "root:x:0:0:root:/root:/bin/bash\nbin:x:2:2:bin:/bin:/usr/sbin/nologin\n"},
        {"an empty file", ""},
        {"two lines", "Week\r\nC:\\P.DPR\r\n"},
        {"a NUL in an entry", bytes("Week\r\nC:\\P.DPR\r\n3/9/24\r\nC:\\A\0B\r\n")},
        {"UTF-16", bytes("W\0\r\0\n\0")},
    };
    for (const Case& c : refused) {
        drive.write("bad.dbb", c.bytes);
        try {
            ReadRecognisedBackupSet("C:\\BAD.DBB");
            ADD_FAILURE() << c.name << " was read as a set";
        } catch (const EUnrecognisedFile& e) {
            EXPECT_EQ(e.path(), "C:\\BAD.DBB") << c.name;
            EXPECT_STREQ(e.what(), "C:\\BAD.DBB is not a backup set") << c.name;
        }
    }
}

TEST(SourceRecognition, AProjectHasAHeadingPastCommentsOrAUnitEntry)
{
    MappedDrive drive;
    struct Case {
        const char* name;
        std::string text;
        bool project;
    };
    const Case cases[] = {
        {"program", "program Ledger;\r\nuses Forms;\r\n", true},
        {"library in capitals", "LIBRARY Tools;\n", true},
        {"package after a directive", "{$R *.res}\r\npackage Pkg;\r\n", true},
        {"Lazarus, with a byte order mark", "\xef\xbb\xbfprogram project1;\n\nuses Interfaces, Forms;\n", true},
        {"behind comments of every kind", "{ Ledger\n  (c) us }\n// built nightly\n(* v2 *) program Ledger;\n", true},
        {"behind a comment line longer than a project line",
         "{" + std::string(1000, 'x') + "}\nprogram Ledger;\n", true},
        {"unit entries alone", "uses\r\n  Unit1 in 'UNIT1.PAS';\r\n", true},
        {"a unit", "unit Main;\r\ninterface\r\n", false},
        {"a password file", "root:x:0:0:root:/root:/bin/bash\n", false},
        {"prose with \"in\"", "Written in a hurry, program in hand.\n", false},
        {"a heading in a comment", "{ program Ledger; }\nbegin end.\n", false},
        {"empty", "", false},
        {"UTF-16", bytes("p\0r\0o\0g\0r\0a\0m\0 \0P\0;\0\n\0"), false},
        {"binary before a unit entry", bytes("\x7f" "ELF\0\0\n  U in 'U.PAS',\n"), false},
    };
    for (const Case& c : cases) {
        drive.write("p.dpr", c.text);
        EXPECT_EQ(LooksLikeProject("C:\\P.DPR"), c.project) << c.name;
    }
    EXPECT_THROW(LooksLikeProject("C:\\NONE.DPR"), EFOpenError);
    try {
        RequireProject("C:\\P.DPR");
        ADD_FAILURE() << "a binary file was taken for a project";
    } catch (const EUnrecognisedFile& e) {
        EXPECT_STREQ(e.what(), "C:\\P.DPR does not look like a Delphi or Lazarus project");
    }
}

// The project a command's source names, without its list, is the one its
// list would be of, and what the list refuses is refused alike.
TEST(SourceRecognition, ASourcesProjectIsNamedAsItsListNamesItWithoutTheList)
{
    MappedDrive drive;
    drive.write("set.dbb", "Week\r\nC:\\OLD\\LEDGER.DPR\r\n3/9/24\r\nC:\\OLD\\GONE.PAS\r\n");
    drive.write("ledger.dpr", "program Ledger;\r\nuses\r\n  Gone in 'GONE.PAS';\r\n");
    drive.write("notes.dpr", "Written in a hurry.\n");
    drive.write("notes.dbb", "root:x:0:0:root:/root:/bin/bash\n");
    struct Case {
        const char* source;
        std::string project;   // empty: refused
    } cases[] = {
        {"C:\\SET.DBB", "C:\\OLD\\LEDGER.DPR"},
        {"C:\\LEDGER.DPR", "C:\\LEDGER.DPR"},
        {"C:\\NOTES.DPR", ""},
        {"C:\\NOTES.DBB", ""},
    };
    const MissingReport unheard = [](const MissingFile&) {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        if (c.project.empty()) {
            EXPECT_THROW(ProjectOfSource(c.source), EUnrecognisedFile);
            EXPECT_THROW(LoadList(c.source, {}, unheard), EUnrecognisedFile);
            continue;
        }
        EXPECT_EQ(ProjectOfSource(c.source), c.project);
        EXPECT_EQ(LoadList(c.source, {}, unheard).projectFile, c.project);
    }
    EXPECT_THROW(ProjectOfSource("C:\\NONE.DPR"), EStreamError);
}
