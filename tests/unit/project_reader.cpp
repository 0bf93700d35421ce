// The project reader's rules on small fixture trees mapped as drive C.
#include "platform/testing/faults.h"
#include "core/project/ProjectReader.h"
#include "core/helpers/Helpers.h"
#include "support/mapped_drive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

std::vector<std::string> readAll(const std::string& path, std::size_t cap)
{
    TextLineReader r;
    r.open(path);
    std::vector<std::string> lines;
    while (!r.eof()) lines.push_back(r.readLine(cap));
    return lines;
}

struct Scan {
    std::vector<std::string> entries;   // in the order added
    std::vector<std::string> missing;
    ScanTarget target()
    {
        return {[this](const std::string& e) { entries.push_back(e); },
                [this](const MissingFile& m) { missing.push_back(m.name); }};
    }
    std::vector<std::string> sorted() const
    {
        SortedStringList l;
        for (const auto& e : entries) l.add(e);
        return l.items();
    }
};

class ProjectReader : public ::testing::Test {
protected:
    // C:\PROJ\PROJECT1.DPR holding `text`, host names in lower case.
    void project(const std::string& text) { drive.write("proj/project1.dpr", text); }
    Scan scanUnits()
    {
        Scan s;
        ScanUnits(kProject, s.target());
        return s;
    }
    // The path is in capitals while the file is written in lower case, so each test using it also
    // depends on matching names without regard to case.
    static constexpr const char* kProject = "C:\\PROJ\\PROJECT1.DPR";
    MappedDrive drive;
};

} // namespace

// ---- line rules -------------------------------------------------------------------

struct LineCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

TEST(TextLines, EndAtCarriageReturnsLoneLineFeedsAndCtrlZ)
{
    const std::string longLine(300, 'x');
    const LineCase cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"CR alone", "a\rb", {"a", "b"}},
        {"lone LF", "a\nb\n", {"a", "b"}},
        {"LF CR", "a\n\rb", {"a", "", "b"}},
        {"CR LF LF", "a\r\n\nb", {"a", "", "b"}},
        {"blank lines count", "a\r\n\r\n", {"a", ""}},
        {"Ctrl-Z ends the text", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},
        {"Ctrl-Z first", "\x1a" "a\r\n", {}},
        {"empty file", "", {}},
        {"long line cut, rest skipped", longLine + "\r\nnext", {longLine.substr(0, 255), "next"}},
    };
    MappedDrive drive;
    for (const auto& c : cases) {
        drive.write("t.txt", c.text);
        EXPECT_EQ(readAll("C:\\T.TXT", 255), c.lines) << c.name;
    }
}

TEST(TextLines, OpenAndReadFailuresNameTheFile)
{
    MappedDrive drive;
    TextLineReader r;
    try {
        r.open("C:\\NONE.DPR");
        FAIL() << "opened a file that does not exist";
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file C:\\NONE.DPR: File not found");
    }
    drive.write("p.dpr", "x\r\n");
    r.open("C:\\P.DPR");
    dos::injectReadFault(1, dos::ReadFault);
    try {
        r.eof();
        FAIL() << "a failed read went unnoticed";
    } catch (const EFReadError& e) {
        EXPECT_STREQ(e.what(), "Error reading file C:\\P.DPR: Read fault");
    }
    dos::clearFaults();
}

// ---- unit names -----------------------------------------------------------------------

TEST(UnitNames, TheFirstMarkerTheSkippedCharacterAndTheApostrophe)
{
    struct Case {
        const char* line;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"  Unit1 in 'UNIT1.PAS' {Form1},", {"UNIT1.PAS"}},
        {"  Unit2 in '..\\LIB\\unit2.pas';", {"..\\LIB\\unit2.pas"}},
        {"  Application.Title := 'Backup in progress';", {"rogress"}},
        {"{ the units in this project }", {"his project }"}},
        {"A in ''", {""}},
        {"A in '", {""}},
        {"A in ", {""}},
        {"A in", {}},
        {"  Unit1 IN 'UNIT1.PAS',", {}},
        {"  Unit1 In 'UNIT1.PAS',", {}},
        {"  Unit1 in'UNIT1.PAS',", {}},
        {"  Unit1\tin 'UNIT1.PAS',", {}},
        {"  Unit1 in\t'UNIT1.PAS',", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(UnitNames(c.line), c.names) << c.line;
}

TEST(UnitNames, EveryUnitOfALineWrittenAsAUsesClauseWritesIt)
{
    struct Case {
        const char* line;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"  Unit1 in 'UNIT1.PAS', Unit2 in 'UNIT2.PAS';", {"UNIT1.PAS", "UNIT2.PAS"}},
        {"uses A in 'a.pas', B in 'b.pas' {Form2}, C in 'c.pas';", {"a.pas", "b.pas", "c.pas"}},
        // After the first, only " in '" starts a name: comments and strings name nothing.
        {"  A in 'a.pas' { the form in here },", {"a.pas"}},
        {"  A in 'a.pas', B in\t'b.pas', C IN 'c.pas', D in 'd.pas", {"a.pas", "d.pas"}},
        {"  Title := 'Backup in progress', X in 'x.pas';", {"rogress", "x.pas"}},
        {"{ the units in this project } A in 'a.pas'", {"his project } A in "}},
    };
    for (const auto& c : cases) EXPECT_EQ(UnitNames(c.line), c.names) << c.line;
}

TEST(UnitNames, CompletedAgainstTheProjectDirectoryWhateverIsCurrent)
{
    MappedDrive drive;
    drive.mkdir("elsewhere");
    // With another directory current, a name completed against it would come out under
    // C:\ELSEWHERE and fail the comparison.
    ASSERT_EQ(dos::changeDirectory("C:\\ELSEWHERE"), dos::Ok);
    struct Case {
        const char* name;
        const char* full;
    };
    const Case cases[] = {
        {"unit1.pas", "C:\\PROJ\\SUB\\UNIT1.PAS"},
        {"..\\LIB\\unit2.pas", "C:\\PROJ\\LIB\\UNIT2.PAS"},
        {".\\a\\..\\b.pas", "C:\\PROJ\\SUB\\B.PAS"},
        {"\\LIB\\u.pas", "C:\\LIB\\U.PAS"},
        {"/lib/u.pas", "C:\\LIB\\U.PAS"},
        {"c:u.pas", "C:\\PROJ\\SUB\\U.PAS"},
        {"C:\\X\\U.PAS", "C:\\X\\U.PAS"},
        {"..\\..\\..\\..\\u.pas", "C:\\U.PAS"},
        {"", "C:\\PROJ\\SUB"},
    };
    for (const auto& c : cases) EXPECT_EQ(CompleteName(c.name, "C:\\PROJ\\SUB\\P.DPR"), c.full) << c.name;
}

TEST(UnitNames, ChangeExtensionWorksOnTheLastComponent)
{
    // The new extension keeps the case it is given in, unlike the names from CompleteName.
    EXPECT_EQ(ChangeExtension("C:\\P\\UNIT1.PAS", ".dfm"), "C:\\P\\UNIT1.dfm");
    // The dot in the directory `P.X` does not count as the start of an extension, so `.dfm` is
    // appended to UNIT1 instead of replacing part of the path.
    EXPECT_EQ(ChangeExtension("C:\\P.X\\UNIT1", ".dfm"), "C:\\P.X\\UNIT1.dfm");
    // With two dots in the name, the part after the last one is replaced.
    EXPECT_EQ(ChangeExtension("C:\\P\\A.B.DPR", ".opt"), "C:\\P\\A.B.opt");
}

// ---- units and forms -------------------------------------------------------------------

TEST_F(ProjectReader, UnitsWithAndWithoutFormsFoundInAnyLetterCase)
{
    drive.write("proj/unit1.pas", "u1");
    drive.write("proj/Unit1.Dfm", "f1");
    drive.write("proj/unit3.pas", "u3");
    drive.write("lib/UNIT2.pas", "u2");
    drive.write("lib/unit2.DFM", "f2");
    project("program Project1;\r\n"
            "uses\r\n"
            "  Forms,\r\n"
            "  Unit1 in 'UNIT1.PAS' {Form1},\r\n"
            "  Unit2 in '..\\LIB\\unit2.pas' {Form2},\r\n"
            "  Unit3 in 'Unit3.pas';\r\n");
    const Scan s = scanUnits();
    // Entries follow the project's order, each unit directly before its form. Unit3 has no form
    // file, and that is not reported as missing.
    EXPECT_THAT(s.entries, ElementsAre("C:\\PROJ\\UNIT1.PAS", "C:\\PROJ\\UNIT1.DFM", "C:\\LIB\\UNIT2.PAS",
                                       "C:\\LIB\\UNIT2.DFM", "C:\\PROJ\\UNIT3.PAS"));
    EXPECT_THAT(s.missing, IsEmpty());
}

TEST_F(ProjectReader, NamesThatNameNoOrdinaryFileAreReportedAndTheirFormsLeftOut)
{
    drive.write("proj/gone.dfm", "form of a unit that is not there");
    drive.mkdir("proj/folder.pas");
    drive.write("proj/.hidden.pas", "hidden");
    drive.write("proj/unit1.pas", "u1");
    drive.write("proj/unit2.pas", "u2");
    project("  Gone in 'GONE.PAS' {Gone},\r\n"
            "  Folder in 'folder.pas',\r\n"
            "  Hidden in '.hidden.pas',\r\n"
            "  Application.Title := 'Backup in progress';\r\n"
            "{ the units in this project }\r\n"
            "  Unit1 in 'UNIT1.PAS', Unit2 in 'UNIT2.PAS';\r\n"
            "  Unit2 IN 'UNIT2.PAS', Unit2 In 'UNIT2.PAS', Unit2 in'UNIT2.PAS', Unit2\tin 'UNIT2.PAS'\r\n");
    const Scan s = scanUnits();
    EXPECT_THAT(s.entries, ElementsAre("C:\\PROJ\\UNIT1.PAS", "C:\\PROJ\\UNIT2.PAS"));
    EXPECT_THAT(s.missing, ElementsAre("C:\\PROJ\\GONE.PAS", "C:\\PROJ\\FOLDER.PAS", "C:\\PROJ\\.HIDDEN.PAS",
                                       "C:\\PROJ\\ROGRESS", "C:\\PROJ\\HIS PROJECT }"));
}

// A warning may wait on the user, who may mend the project meanwhile: what
// the scan says after it is what the files are then, near it and far on, in
// a project long enough to be checked in several shares.
TEST_F(ProjectReader, FilesMendedWhileAWarningWaitsAreSeenAsTheyAreThen)
{
    constexpr int kUnits = 9000;
    std::string text;
    for (int i = 0; i < kUnits; ++i) {
        const std::string unit = "unit" + std::to_string(i);
        text += "  U" + std::to_string(i) + " in '" + unit + ".pas',\r\n";
        if (i == 3 || i == 9 || i == 8000) continue;   // missing at first
        drive.write("proj/" + unit + ".pas", "u");
        if (i % 3 == 0) drive.write("proj/" + unit + ".dfm", "f");
    }
    project(text);
    std::vector<std::string> said;   // entries, and "!" before a missing name, in order
    bool mended = false;
    const ScanTarget target {[&](const std::string& e) { said.push_back(e); },
                             [&](const MissingFile& m) {
                                 said.push_back("!" + m.name);
                                 if (mended) return;
                                 mended = true;
                                 drive.write("proj/unit4.dfm", "f");                         // the next unit's form
                                 std::filesystem::remove(drive.host("proj/unit6.pas"));      // a unit soon after
                                 drive.write("proj/unit8000.pas", "u");                      // one far on
                                 std::filesystem::remove(drive.host("proj/unit8001.pas"));
                             }};
    ScanUnits(kProject, target);

    std::vector<std::string> expected;
    for (int i = 0; i < kUnits; ++i) {
        const std::string unit = "C:\\PROJ\\UNIT" + std::to_string(i);
        if (i == 3 || i == 6 || i == 9 || i == 8001) {
            expected.push_back("!" + unit + ".PAS");
            continue;
        }
        expected.push_back(unit + ".PAS");
        if (i % 3 == 0 || i == 4) expected.push_back(unit + ".DFM");
    }
    EXPECT_EQ(said, expected);
}

TEST_F(ProjectReader, AUnitNamedTwiceIsListedTwice)
{
    drive.write("proj/unit1.pas", "u1");
    project("  A in 'UNIT1.PAS',\r\n  B in 'unit1.pas';\r\n");
    // The two spellings resolve to the same path, and the scan passes both on without removing
    // duplicates.
    EXPECT_THAT(scanUnits().entries, ElementsAre("C:\\PROJ\\UNIT1.PAS", "C:\\PROJ\\UNIT1.PAS"));
}

TEST_F(ProjectReader, LineFeedsAloneEndLinesSoEveryUnitIsFound)
{
    drive.write("proj/unit1.pas", "u1");
    drive.write("proj/unit2.pas", "u2");
    drive.write("proj/unit3.pas", "u3");
    // Each kind of line ending occurs here. If lone line feeds did not end lines, everything up to
    // the first carriage return would be one line, and Unit2 would be lost behind Unit1.
    project("program Project1;\nuses\n  Unit1 in 'unit1.pas',\n  Unit2 in 'unit2.pas',\r\n  Unit3 in 'unit3.pas';\r");
    EXPECT_THAT(scanUnits().entries, ElementsAre("C:\\PROJ\\UNIT1.PAS", "C:\\PROJ\\UNIT2.PAS", "C:\\PROJ\\UNIT3.PAS"));
}

TEST_F(ProjectReader, OnlyTheFirst255CharactersOfALineAreLookedAt)
{
    drive.write("proj/unit1.pas", "u1");
    const std::string pad(240, ' ');
    // In the first line the name fills characters 247 to 255, so only its closing apostrophe is
    // cut and the end of the line closes it. In the second, ` in` ends at character 255 and the
    // blank that completes the marker is cut off.
    project(pad + "A in 'unit1.pas'\r\n" + std::string(251, ' ') + "B in 'unit1.pas'\r\n");
    const Scan s = scanUnits();
    EXPECT_THAT(s.entries, ElementsAre("C:\\PROJ\\UNIT1.PAS"));   // the first line's name fits
    EXPECT_THAT(s.missing, IsEmpty());                             // the second's marker is cut off
}

TEST_F(ProjectReader, AReadFailureKeepsWhatWasAddedAndNamesTheFile)
{
    drive.write("proj/unit1.pas", "u1");
    drive.write("proj/unit2.pas", "u2");
    // The first unit in the first block read, the second far behind it.
    project("  Unit1 in 'unit1.pas',\r\n" + std::string(100000, ' ') + "\r\n  Unit2 in 'unit2.pas';\r\n");
    // The count of 2 lets the first block through, so Unit1 is already added when the failure
    // comes.
    dos::injectReadFault(2, dos::ReadFault);
    Scan s;
    bool opened = false;
    // The inner handler checks the message and throws the exception on, so that EXPECT_THROW can
    // still check its type.
    EXPECT_THROW(
        {
            try {
                ScanUnits(kProject, s.target(), [&] { opened = true; });
            } catch (const EFReadError& e) {
                EXPECT_THAT(e.what(), HasSubstr(kProject));
                throw;
            }
        },
        EFReadError);
    dos::clearFaults();
    EXPECT_TRUE(opened);
    // Nothing is rolled back: what reached the target before the failure stays there, and a caller
    // has to expect a partial list.
    EXPECT_THAT(s.entries, ElementsAre("C:\\PROJ\\UNIT1.PAS"));

    Scan none;
    // The callback reports a successful open, so it must not run when the file does not exist.
    EXPECT_THROW(ScanUnits("C:\\PROJ\\NONE.DPR", none.target(), [&] { FAIL() << "not opened"; }), EFOpenError);
}

// ---- resources, options, the project entry ------------------------------------------------

TEST_F(ProjectReader, TwelveResourceMatchesOfEveryKindInNameOrder)
{
    project("");
    // With the directory and the hidden file added below there are fourteen matches, two more than
    // are taken. `m.res` is written first to show that name order, not creation order, decides
    // which ones are dropped.
    for (const char* name : {"m.res", "B.RES", "c.Res", "d.res", "e.res", "f.res", "g.res", "h.res", "i.res",
                             "j.res", "k.res", "l.res"})
        drive.write(std::string("proj/") + name, "r");
    drive.mkdir("proj/A.RES");            // a directory counts
    drive.write("proj/.dot.res", "r");    // so does a hidden file
    drive.write("proj/x.resx", "r");      // no match
    Scan s;
    ScanResources(kProject, s.target());
    // The dot sorts before the letters, so .DOT.RES and A.RES take two places and B to K the other
    // ten. L and M fall away.
    EXPECT_THAT(s.entries, ElementsAre("C:\\PROJ\\.DOT.RES", "C:\\PROJ\\A.RES", "C:\\PROJ\\B.RES",
                                       "C:\\PROJ\\C.RES", "C:\\PROJ\\D.RES", "C:\\PROJ\\E.RES", "C:\\PROJ\\F.RES",
                                       "C:\\PROJ\\G.RES", "C:\\PROJ\\H.RES", "C:\\PROJ\\I.RES", "C:\\PROJ\\J.RES",
                                       "C:\\PROJ\\K.RES"));

    MappedDrive empty;
    empty.write("p/p.dpr", "");
    Scan none;
    ScanResources("C:\\P\\P.DPR", none.target());
    EXPECT_THAT(none.entries, IsEmpty());
}

TEST_F(ProjectReader, AnEmptyProjectGivesResourcesOptionsAndTheProjectInItsOwnCase)
{
    project("");
    drive.write("proj/project1.res", "r");
    drive.write("proj/Project1.Opt", "[Compiler]");
    Scan s;
    ScanProject(kProject, true, "C:\\proj\\Project1.dpr", s.target());
    // The order is resources, options, then the project itself. The project entry is the third
    // argument exactly as spelled, while the names found on disk come out in capitals.
    EXPECT_THAT(s.entries, ElementsAre("C:\\PROJ\\PROJECT1.RES", "C:\\PROJ\\PROJECT1.OPT", "C:\\proj\\Project1.dpr"));

    Scan without;
    drive.mkdir("proj/other.opt");   // not an ordinary file
    drive.write("proj/other.dpr", "");
    // With `false` the project itself is not added. PROJECT1.RES still appears because resources
    // are taken from the whole directory, not just those bearing the project's name.
    ScanProject("C:\\PROJ\\OTHER.DPR", false, "C:\\PROJ\\OTHER.DPR", without.target());
    EXPECT_THAT(without.entries, ElementsAre("C:\\PROJ\\PROJECT1.RES"));
}

// ---- exclusion masks ---------------------------------------------------------------------

TEST(ExclusionMasks, ExactOnTheEntrysSideMasksInCapitalsEmptySlotsLeftOut)
{
    // The list includes a small-letter extension, a name without one in a directory that has a
    // dot, and `.PA`, which is a mere beginning of `.PAS`.
    const std::vector<std::string> entries = {"C:\\P\\A.PAS", "C:\\P\\A.DFM", "C:\\P\\README", "C:\\P.X\\MAKE",
                                              "C:\\P\\p.dpr", "C:\\P\\Q.DPR", "C:\\P\\A.PA"};
    struct Case {
        const char* name;
        ExclusionMasks masks;
        std::vector<std::string> kept;
    };
    // The mask is put in capitals and must then equal the entry's whole extension, dot included.
    // `.dpr` becomes `.DPR`, which removes Q.DPR but keeps p.dpr. An empty slot is skipped; taken
    // as a mask, it could match README, which has no extension. The slot a mask stands in makes no
    // difference.
    const Case cases[] = {
        {"all empty", {}, entries},
        {".pas", {".pas"}, {"C:\\P\\A.DFM", "C:\\P\\README", "C:\\P.X\\MAKE", "C:\\P\\p.dpr", "C:\\P\\Q.DPR",
                            "C:\\P\\A.PA"}},
        {".PAS in slot 5", {"", "", "", "", ".PAS"},
         {"C:\\P\\A.DFM", "C:\\P\\README", "C:\\P.X\\MAKE", "C:\\P\\p.dpr", "C:\\P\\Q.DPR", "C:\\P\\A.PA"}},
        {"without the dot", {"pas", "dfm"}, entries},
        {".dpr only in capitals", {".dpr"},
         {"C:\\P\\A.PAS", "C:\\P\\A.DFM", "C:\\P\\README", "C:\\P.X\\MAKE", "C:\\P\\p.dpr", "C:\\P\\A.PA"}},
        {".pas and .dfm", {".pas", ".DFM"},
         {"C:\\P\\README", "C:\\P.X\\MAKE", "C:\\P\\p.dpr", "C:\\P\\Q.DPR", "C:\\P\\A.PA"}},
        {"a blank is a character", {".pa "}, entries},
    };
    for (const auto& c : cases) {
        // RemoveExcluded changes the list it is given, so each case starts from a newly filled
        // one.
        SortedStringList list;
        for (const auto& e : entries) list.add(e);
        RemoveExcluded(list, c.masks);
        // The expected names go through the same kind of list, so both sides have its order and
        // the table need not be sorted by hand.
        SortedStringList expected;
        for (const auto& e : c.kept) expected.add(e);
        EXPECT_THAT(list.items(), ElementsAreArray(expected.items())) << c.name;
    }
}
