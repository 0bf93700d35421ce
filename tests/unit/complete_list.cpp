// The complete list on small fixture trees mapped as drive C: every file the
// compiler reads to build the project again, each found without regard to
// case and listed once.
#include "core/project/CompleteList.h"
#include "core/project/LazarusMacros.h"
#include "core/project/ListLoader.h"
#include "platform/testing/faults.h"
#include "core/helpers/Helpers.h"
#include "support/lazarus_config.h"
#include "support/mapped_drive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;   // host path below the drive, text

struct Case {
    const char* name;
    Files files;
    std::vector<std::string> entries;   // in any order, the project's own left out
    std::vector<std::string> missing = {};
    std::string project = "C:\\PROJ\\P.DPR";
    std::vector<std::string> reports = {};   // when given: every report as shown() shows it
};

// Expected and found entries both pass through the list's own ordering, so a case can name its
// files in whatever order reads best.
std::vector<std::string> sorted(const std::vector<std::string>& entries)
{
    SortedStringList list;
    for (const auto& e : entries) list.add(e);
    return list.items();
}

struct Scan {
    std::vector<std::string> entries, missing;
    std::vector<MissingFile> reports;
    ScanTarget target()
    {
        return {[this](const std::string& e) { entries.push_back(e); },
                [this](const MissingFile& m) {
                    missing.push_back(m.name);
                    reports.push_back(m);
                }};
    }
};

// A report as "KIND NAME @ FILE:LINE".
std::string shown(const MissingFile& m)
{
    static const char* const kinds[] = {"unit", "include", "resource", "package", "unknown"};
    return std::string(kinds[m.kind]) + " " + m.name + " @ " + m.namedIn + ":" + std::to_string(m.line);
}

std::vector<std::string> shown(const std::vector<MissingFile>& reports)
{
    std::vector<std::string> out;
    for (const auto& m : reports) out.push_back(shown(m));
    return out;
}

Scan scan(const Files& files, const std::string& project)
{
    LazarusConfig lazarus;
    MappedDrive drive;
    for (const auto& [path, text] : files) {
        // "@lazarus/..." lies in the Lazarus installation.
        if (path.starts_with("@")) lazarus.write(path.substr(1), text);
        else drive.write(path, text);
    }
    Scan s;
    ScanComplete(project, project, s.target());
    return s;
}

void expectScans(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        const Scan s = scan(c.files, c.project);
        std::vector<std::string> entries = c.entries;
        entries.push_back(c.project);   // always in, last
        EXPECT_THAT(sorted(s.entries), ElementsAreArray(sorted(entries))) << c.name;
        EXPECT_EQ(s.entries.back(), c.project) << c.name;
        EXPECT_THAT(s.missing, ElementsAreArray(c.missing)) << c.name;
        if (!c.reports.empty()) {
            EXPECT_THAT(shown(s.reports), ElementsAreArray(c.reports)) << c.name;
        }
        std::set<std::string> once;   // each file once, whatever the case it was named in
        for (const std::string& e : s.entries) once.insert(dos::upper(e));
        EXPECT_EQ(once.size(), s.entries.size()) << c.name;
    }
}

// A unit without uses clauses, includes or resources: it adds itself and a form of its name to the
// list and leads nowhere else.
const std::string kUnit = "unit U;\ninterface\nimplementation\nend.\n";

} // namespace

TEST(CompleteList, TheProjectsClauseIsReadAsPascal)
{
    expectScans({
        {"comments and strings name nothing, not even files that are there",
         {{"proj/p.dpr", "program P;\r\nuses\r\n  Forms,\r\n  // Old in 'old.pas',\r\n  { Gone in 'gone.pas', }\r\n"
                         "  Unit1 in 'unit1.pas' {Form1},\r\n  Unit2 in 'Unit2';\r\nbegin\r\n"
                         "  Application.Title := 'Backup in progress';\r\nend.\r\n"},
          {"proj/Unit1.PAS", kUnit}, {"proj/unit1.dfm", "form"}, {"proj/UNIT2.pas", kUnit}, {"proj/old.pas", kUnit}},
         {"C:\\PROJ\\UNIT1.PAS", "C:\\PROJ\\UNIT1.DFM", "C:\\PROJ\\UNIT2.PAS"}},
        {"in paths of every form completed as the project reader completes them",
         {{"proj/p.dpr", "uses A in 'sub/a.pas', B in 'sub\\..\\b.pas', C in '.\\c.pas', D in 'sub//d.pas',\n"
                         "  E in '\\lib\\e.pas', F in 'c:f.pas', G in 'Sub\\G', H in 'sub\\', I in 'cc';"},
          {"proj/sub/a.pas", kUnit}, {"proj/b.pas", kUnit}, {"proj/c.pas", kUnit}, {"proj/sub/d.pas", kUnit},
          {"lib/e.pas", kUnit}, {"proj/f.pas", kUnit}, {"proj/sub/g.pas", kUnit}, {"proj/CC", kUnit}},
         {"C:\\PROJ\\SUB\\A.PAS", "C:\\PROJ\\B.PAS", "C:\\PROJ\\C.PAS", "C:\\PROJ\\SUB\\D.PAS", "C:\\LIB\\E.PAS",
          "C:\\PROJ\\F.PAS", "C:\\PROJ\\SUB\\G.PAS", "C:\\PROJ\\CC"},
         {"C:\\PROJ\\SUB\\.PAS"}},
        {"a missing unit is reported once, its form left out",
         {{"proj/p.dpr", "uses Gone in 'gone.pas' {Gone}, Again in 'GONE.PAS';"}, {"proj/gone.dfm", "form"}},
         {},
         {"C:\\PROJ\\GONE.PAS"}},
        {"every branch of a conditional section",
         {{"proj/p.dpr", "uses\n{$IFDEF MSWINDOWS} Win in 'win.pas', {$ELSE} Nix in 'nix.pas', {$ENDIF}\n"
                         "Cfg in {$IFDEF DEBUG}'debug.pas'{$ELSE}'release.pas'{$ENDIF};"},
          {"proj/win.pas", kUnit}, {"proj/nix.pas", kUnit}, {"proj/debug.pas", kUnit}, {"proj/release.pas", kUnit}},
         {"C:\\PROJ\\WIN.PAS", "C:\\PROJ\\NIX.PAS", "C:\\PROJ\\DEBUG.PAS", "C:\\PROJ\\RELEASE.PAS"}},
    });
}

TEST(CompleteList, UnitsWithoutAPathAreFoundInTheProjectsDirectoryAndOnItsSearchPath)
{
    // HELPER.PAS lies outside the project's directory and can be reached only through a search
    // path. Main and Helper use each other, so a scan that followed units again would not end.
    // SysUtils, Stray and the other units that are not found are not reported as missing either:
    // that is kept for units with a path of their own.
    const Files tree = {
        {"proj/p.dpr", "program P;\nuses SysUtils, Forms, Main;\nbegin end.\n"},
        {"proj/main.pas",
         "unit Main;\ninterface\nuses Classes, Helper;\nimplementation\nuses Deep, Stray, Fpc;\nend.\n"},
        {"proj/Main.lfm", "form"},
        {"lib/HELPER.PAS", "unit Helper;\ninterface\nuses Main;\nimplementation\nend.\n"},
        {"proj/fpc.pp", kUnit},       // not a file Delphi reads
        {"proj/deep.pas", "unit Deep;\ninterface\nuses Windows, Graphics;\nimplementation\nend.\n"},
        {"other/stray.pas", kUnit},   // on no path the project names
    };
    const std::vector<std::string> found = {"C:\\PROJ\\MAIN.PAS", "C:\\PROJ\\MAIN.LFM", "C:\\LIB\\HELPER.PAS",
                                            "C:\\PROJ\\DEEP.PAS"};
    struct PathCase {
        const char* kind;
        Files file;   // the project file that names ..\lib
    };
    // Each project file names the same directory in its own syntax, with a backslash or a forward
    // slash, quoted or bare. The .dproj value also refers to itself through $(DCC_UnitSearchPath),
    // which must add nothing and must not go round for ever.
    const PathCase kinds[] = {
        {".dproj", {{"proj/p.dproj", "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">"
                                     "<PropertyGroup><DCC_UnitSearchPath>..\\lib;$(DCC_UnitSearchPath)"
                                     "</DCC_UnitSearchPath></PropertyGroup></Project>"}}},
        {".dof", {{"proj/P.DOF", "[Compiler]\r\nA=8\r\n[Directories]\r\nOutputDir=\r\nSearchPath=..\\lib\r\n"}}},
        {".cfg", {{"proj/p.cfg", "-$A8\r\n-U\"..\\lib\"\r\n"}}},
        {".cfg of Free Pascal", {{"proj/p.cfg", "# paths\n-Fu../lib\n"}}},
        {".lpi", {{"proj/p.lpi", "<?xml version=\"1.0\"?><CONFIG><CompilerOptions><SearchPaths>"
                                 "<OtherUnitFiles Value=\"../lib\"/></SearchPaths></CompilerOptions></CONFIG>"}}},
    };
    for (const auto& k : kinds) {
        Files files = tree;
        files.insert(files.end(), k.file.begin(), k.file.end());
        std::vector<std::string> entries = found;
        // The file that names the path is a companion of the project and so is listed as well. Its
        // entry is derived from the first file of the case, which therefore has to be the project
        // file; EntryText gives it the spelling that entries have.
        entries.push_back(EntryText("C:\\PROJ\\" + dos::fileNamePart(k.file[0].first)));
        expectScans({{k.kind, files, entries}});
    }
    // The counterpart without a project file: the same tree loses HELPER.PAS and nothing else,
    // which shows that the cases above found it through the path.
    expectScans({{"without a search path", tree, {"C:\\PROJ\\MAIN.PAS", "C:\\PROJ\\MAIN.LFM", "C:\\PROJ\\DEEP.PAS"}}});
}

TEST(CompleteList, IncludeFilesNestedAndRelativeToTheFileThatNamesThem)
{
    expectScans({
        {"beside the naming file, then the project's directory, then the include path",
         {{"proj/p.dpr", "program P;\n{$I settings.inc}\nuses Main in 'sub\\main.pas';\nbegin end.\n"},
          {"proj/p.cfg", "-I..\\inc\n"},
          {"proj/settings.inc", "{$DEFINE X}"},
          {"proj/sub/main.pas", "unit Main;\n{$INCLUDE 'defs'}\n{$I shared}\n{$I onpath.inc}\ninterface\nend."},
          {"proj/sub/Defs.Inc", "{$I inner/more.inc}"},
          {"proj/sub/inner/more.inc", "{$I deep.inc}"},
          {"proj/sub/inner/deep.inc", "// found beside more.inc"},
          {"proj/deep.inc", "// not this one"},
          {"proj/shared.inc", ""},
          {"inc/onpath.inc", ""}},
         {"C:\\PROJ\\SETTINGS.INC", "C:\\PROJ\\SUB\\MAIN.PAS", "C:\\PROJ\\SUB\\DEFS.INC",
          "C:\\PROJ\\SUB\\INNER\\MORE.INC", "C:\\PROJ\\SUB\\INNER\\DEEP.INC", "C:\\PROJ\\SHARED.INC",
          "C:\\INC\\ONPATH.INC", "C:\\PROJ\\P.CFG"}},
        {"a name without an extension: as written, then .inc, .pas, .pp",
         {{"proj/p.dpr", "{$I a}{$I b}{$I c}{$I d}"},
          {"proj/a.inc", ""}, {"proj/a.pas", ""}, {"proj/b.pas", ""}, {"proj/b.pp", ""}, {"proj/c.pp", ""},
          {"proj/d", "taken as written"}, {"proj/d.inc", ""}},
         {"C:\\PROJ\\A.INC", "C:\\PROJ\\B.PAS", "C:\\PROJ\\C.PP", "C:\\PROJ\\D"}},
        {"switches and compile-time texts list nothing and report nothing; a missing file is reported",
         {{"proj/p.dpr", "{$I+}{$I-}{$I %DATE%}{$I nowhere.inc}"}, {"proj/+", ""}}, {}, {"C:\\PROJ\\NOWHERE.INC"}},
        {"an include file that goes on with a uses clause, and one that names itself",
         {{"proj/p.dpr", "uses {$I units.inc} Forms;"},
          {"proj/units.inc", "{$I units.inc} Extra in 'extra.pas',"},
          {"proj/extra.pas", kUnit}},
         {"C:\\PROJ\\UNITS.INC", "C:\\PROJ\\EXTRA.PAS"}},
    });
}

TEST(CompleteList, ResourcesTheStarTheTwoFileFormAndTheProjectsOwn)
{
    // The directory gets fourteen .res files: a to m, which are thirteen, and the project's own
    // p.res.
    Files many = {{"proj/p.dpr", "program P;\n{$R *.res}\nbegin end.\n"}, {"proj/p.res", "r"}};
    std::vector<std::string> first12;
    for (char c = 'a'; c <= 'm'; ++c) {
        many.push_back({std::string("proj/") + c + ".res", "r"});
        // The entries stop at L.RES, the twelfth, so M.RES must not appear. The result of the
        // arithmetic is an int and has to be turned back into a char before it can be joined to
        // the string; 'c' gives 'C'.
        if (c < 'm') first12.push_back(std::string("C:\\PROJ\\") + char(c - 'a' + 'A') + ".RES");
    }
    // In order of name p.res would come fourteenth, past the twelve that are taken, yet it is
    // expected because it belongs to the project.
    first12.push_back("C:\\PROJ\\P.RES");
    // In the second case both names of the two-file form are listed, 'extra' gains .RES, and {$R+}
    // is a switch that names nothing. The pattern img?.res is expected to bring in img10.res as
    // well as img1.res and Img2.Res, so the question mark does not stand for exactly one character
    // here. shared.res is named in sub\main.pas but found beside the project.
    expectScans({
        {"the project's own .RES beyond the twelve of the directory", many, first12},
        {"the star is the naming file's own name, wildcards match in the directory",
         {{"proj/p.dpr", "uses Main in 'sub\\main.pas';\n{$R 'icons.res' 'icons.rc'}{$R extra}{$R img?.res}{$R+}"},
          {"proj/sub/main.pas", "unit Main; interface implementation {$R *.dfm} {$R shared.res} end."},
          {"proj/sub/MAIN.DFM", "form"},
          {"proj/icons.res", ""}, {"proj/icons.rc", ""}, {"proj/extra.res", ""},
          {"proj/img1.res", ""}, {"proj/Img2.Res", ""}, {"proj/img10.res", ""},
          {"proj/shared.res", "beside the project, not the unit"}},
         {"C:\\PROJ\\SUB\\MAIN.PAS", "C:\\PROJ\\SUB\\MAIN.DFM", "C:\\PROJ\\ICONS.RES", "C:\\PROJ\\ICONS.RC",
          "C:\\PROJ\\EXTRA.RES", "C:\\PROJ\\IMG1.RES", "C:\\PROJ\\IMG2.RES", "C:\\PROJ\\IMG10.RES",
          "C:\\PROJ\\SHARED.RES"}},
    });
}

// The directory of the naming source counts, not that of the project: from sub\main.pas,
// ..\docs\*.txt means C:\PROJ\DOCS, and data.bin means the one in sub although the project's
// directory has another.
TEST(CompleteList, BackupCommentsNameFilesBesideTheirSource)
{
    // In the second case a.txt and b.txt exist, so they would be listed if {#BACKUPS were taken
    // for the directive or if one behind // were obeyed. gone.txt does not exist and is passed
    // over without a report.
    expectScans({
        {"relative to the naming source, quoted, with wildcards",
         {{"proj/p.dpr", "{#BACKUP readme.txt} {#BACKUP 'my notes.txt'} uses Main in 'sub\\main.pas';"},
          {"proj/sub/main.pas", "unit Main; {#BACKUP ..\\docs\\*.txt} {#BACKUP data.bin} interface end."},
          {"proj/README.TXT", ""}, {"proj/my notes.txt", ""}, {"proj/docs/a.txt", ""}, {"proj/docs/b.txt", ""},
          {"proj/sub/data.bin", ""}, {"proj/data.bin", "not beside main.pas"}},
         {"C:\\PROJ\\README.TXT", "C:\\PROJ\\MY NOTES.TXT", "C:\\PROJ\\SUB\\MAIN.PAS", "C:\\PROJ\\DOCS\\A.TXT",
          "C:\\PROJ\\DOCS\\B.TXT", "C:\\PROJ\\SUB\\DATA.BIN"}},
        {"look-alikes, comments and missing files name nothing",
         {{"proj/p.dpr", "{#BACKUPS a.txt} // {#BACKUP b.txt}\n{#BACKUP gone.txt}"}, {"proj/a.txt", ""},
          {"proj/b.txt", ""}},
         {}},
    });
}

// Companions share the project's name and have one of the wanted extensions: other.dproj fails the
// first condition, p.dsk and p.dproj.local the second. A unit may have more than one form, as
// d.pas has with .xfm and .dfm.
TEST(CompleteList, CompanionFilesAndFormsOfEveryKind)
{
    // Writing proj/clx/e.fmx/form makes e.fmx a directory, so the name alone does not make a form.
    // In the last case A.PAS is reached from the project twice and from two units, and A.DFM as a
    // form, a resource and a backup file, in differing case; each must still come out once.
    expectScans({
        {"the project's companions, not its desktop state",
         {{"proj/p.dpr", "program P; begin end."},
          {"proj/P.dproj", "<Project/>"}, {"proj/p.dof", ""}, {"proj/p.cfg", ""}, {"proj/p.res", ""},
          {"proj/p.lpi", "<CONFIG/>"}, {"proj/p.opt", ""},
          {"proj/p.dsk", ""}, {"proj/p.lps", ""}, {"proj/p.dproj.local", ""}, {"proj/p.local", ""},
          {"proj/p.identcache", ""}, {"proj/p.~dpr", ""}, {"proj/other.dproj", ""}},
         {"C:\\PROJ\\P.DPROJ", "C:\\PROJ\\P.DOF", "C:\\PROJ\\P.CFG", "C:\\PROJ\\P.RES", "C:\\PROJ\\P.LPI",
          "C:\\PROJ\\P.OPT"}},
        {"forms of the four kinds, of units found any way, in directories of one kind or several",
         {{"proj/p.dpr", "uses A in 'a.pas', B, C in 'fmx\\c.pas', D in 'clx\\d.pas', E in 'clx\\e.pas';"},
          {"proj/a.pas", kUnit}, {"proj/a.dfm", ""}, {"proj/b.pas", kUnit}, {"proj/B.LFM", ""},
          {"proj/fmx/c.pas", kUnit}, {"proj/fmx/c.fmx", ""}, {"proj/fmx/other.dfm", "of no unit"},
          {"proj/clx/d.pas", kUnit}, {"proj/clx/d.xfm", ""}, {"proj/clx/d.dfm", ""},
          {"proj/clx/e.pas", kUnit}, {"proj/clx/e.fmx/form", "a directory named like a form"}},
         {"C:\\PROJ\\A.PAS", "C:\\PROJ\\A.DFM", "C:\\PROJ\\B.PAS", "C:\\PROJ\\B.LFM",
          "C:\\PROJ\\FMX\\C.PAS", "C:\\PROJ\\FMX\\C.FMX", "C:\\PROJ\\CLX\\D.PAS", "C:\\PROJ\\CLX\\D.XFM",
          "C:\\PROJ\\CLX\\D.DFM", "C:\\PROJ\\CLX\\E.PAS"}},
        {"a file reached several ways and in several spellings is listed once",
         {{"proj/p.dpr", "uses A in 'a.pas', A2 in 'A.PAS', B; {$R a.dfm} {#BACKUP A.Dfm}"},
          {"proj/a.pas", "unit A; interface uses B; implementation uses A; end."}, {"proj/a.dfm", ""},
          {"proj/b.pas", "unit B; interface uses A; end."}},
         {"C:\\PROJ\\A.PAS", "C:\\PROJ\\A.DFM", "C:\\PROJ\\B.PAS"}},
    });
}

TEST(CompleteList, LazarusProjectsWithTheirLpi)
{
    // What a unit here leads to depends on IsPartOfProject. opened.pas lacks it and is left out
    // although it exists; gone.pas has it and is reported missing. Unit0 to Unit4 are five units
    // while Count says 4, and gone.pas is the fifth, so Count does not limit the reading. The
    // entries with $(ProjOutDir) and $(LazarusDir) must not keep inc and src from being used.
    const std::string lpi =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <ProjectOptions>\n    <Units Count=\"4\">\n"
        "      <Unit0>\n        <Filename Value=\"p.lpr\"/>\n        <IsPartOfProject Value=\"True\"/>\n"
        "      </Unit0>\n      <Unit1>\n        <Filename Value=\"unit1.pas\"/>\n"
        "        <IsPartOfProject Value=\"True\"/>\n        <ComponentName Value=\"Form1\"/>\n      </Unit1>\n"
        "      <Unit2>\n        <Filename Value=\"tools/helper.pas\"/>\n        <IsPartOfProject Value=\"True\"/>\n"
        "      </Unit2>\n      <Unit3>\n        <Filename Value=\"opened.pas\"/>\n      </Unit3>\n"
        "      <Unit4>\n        <Filename Value=\"gone.pas\"/>\n        <IsPartOfProject Value=\"True\"/>\n"
        "      </Unit4>\n    </Units>\n  </ProjectOptions>\n  <CompilerOptions>\n    <SearchPaths>\n"
        "      <IncludeFiles Value=\"$(ProjOutDir);inc\"/>\n      <OtherUnitFiles Value=\"src;$(LazarusDir)/lcl\"/>\n"
        "      <UnitOutputDirectory Value=\"lib/$(TargetCPU)-$(TargetOS)\"/>\n    </SearchPaths>\n"
        "  </CompilerOptions>\n</CONFIG>\n";
    // src holds both unit4.pas and Unit4.pp, and for this project the .pp is taken, while the .dpr
    // project above passes over fpc.pp. Unit1 is named by the .lpi and by the clause and is listed
    // once. cthreads, Interfaces and Forms are not in the tree and go unreported.
    expectScans({
        {"units of the .lpi and of the clauses (.pp before .pas), .lfm forms, .lrs includes, the include path",
         {{"proj/p.lpr", "program P;\n{$mode objfpc}{$H+}\nuses\n  {$IFDEF UNIX}cthreads,{$ENDIF}\n"
                         "  Interfaces, Forms, Unit1, Unit3, Unit4;\n{$R *.res}\nbegin\nend.\n"},
          {"proj/p.lpi", lpi}, {"proj/p.lps", "<CONFIG/>"}, {"proj/p.res", ""},
          {"proj/unit1.pas", "unit Unit1;\n{$I config.inc}\ninterface\nimplementation\n{$R *.lfm}\nend.\n"},
          {"proj/unit1.lfm", "object Form1: TForm1\nend\n"},
          {"proj/tools/helper.pas", "unit Helper; interface implementation initialization {$I helper.lrs} end."},
          {"proj/tools/helper.lrs", "LazarusResources.Add('TForm2','FORMDATA',[]);"},
          {"proj/src/unit3.pas", kUnit}, {"proj/src/unit4.pas", kUnit}, {"proj/src/Unit4.pp", kUnit},
          {"proj/inc/config.inc", ""}, {"proj/opened.pas", kUnit}},
         {"C:\\PROJ\\P.LPI", "C:\\PROJ\\P.RES", "C:\\PROJ\\UNIT1.PAS", "C:\\PROJ\\UNIT1.LFM",
          "C:\\PROJ\\TOOLS\\HELPER.PAS", "C:\\PROJ\\TOOLS\\HELPER.LRS", "C:\\PROJ\\SRC\\UNIT3.PAS",
          "C:\\PROJ\\SRC\\UNIT4.PP",
          "C:\\PROJ\\INC\\CONFIG.INC"},
         {"C:\\PROJ\\GONE.PAS"},
         "C:\\PROJ\\P.LPR"},
    });
}

TEST(CompleteList, InPathsJoinedFromStringsTakeWhatTheProjectAndItsIncludeFilesDefine)
{
    const std::string project = "program P;\r\n"
                                "{$MACRO ON}{$DEFINE LIBDIR:='lib'}\r\n"
                                "{$I paths.inc}\r\n"
                                "uses\r\n"
                                "  A in 'sub\\' + 'a.pas',\r\n"
                                "  B in LIBDIR + '\\b.pas',\r\n"
                                "  C in 'lib\\' + CDIR + '\\c.pas',\r\n"
                                "  D in 'lib\\' + FFMPEG_DIR + '\\d.pas',\r\n"
                                "  E in UDIR + '\\e.pas',\r\n"
                                "  F in Path('x'),\r\n"
                                "  G in 'nowhere\\' + 'g.pas';\r\n"
                                "begin end.\r\n";
    expectScans({
        {"strings, a macro, a constant of an include file; what is not defined, or no join",
         {{"proj/p.dpr", project},
          {"proj/paths.inc", "const CDIR = 'cdir';"},
          {"proj/sub/a.pas", kUnit},
          {"proj/lib/b.pas", "unit B; interface const UDIR = 'udir'; implementation end."},
          {"proj/lib/cdir/c.pas", kUnit},
          {"proj/udir/e.pas", "a unit's own constants count for no project"}},
         {"C:\\PROJ\\PATHS.INC", "C:\\PROJ\\SUB\\A.PAS", "C:\\PROJ\\LIB\\B.PAS", "C:\\PROJ\\LIB\\CDIR\\C.PAS"},
         {"The file of unit D cannot be known without the definition of FFMPEG_DIR",
          "The file of unit E cannot be known without the definition of UDIR",
          "The file of unit F cannot be known: its path is the expression Path('x')", "C:\\PROJ\\NOWHERE\\G.PAS"},
         "C:\\PROJ\\P.DPR",
         {"unknown The file of unit D cannot be known without the definition of FFMPEG_DIR @ C:\\PROJ\\P.DPR:8",
          "unknown The file of unit E cannot be known without the definition of UDIR @ C:\\PROJ\\P.DPR:9",
          "unknown The file of unit F cannot be known: its path is the expression Path('x') @ C:\\PROJ\\P.DPR:10",
          "unit C:\\PROJ\\NOWHERE\\G.PAS @ C:\\PROJ\\P.DPR:11"}},
    });
}

TEST(CompleteList, IncludeFilesAndResourcesAreFoundAsTheCompilersFindThem)
{
    const Files tree = {
        {"proj/p.dpr", "program P;\nuses X in 'src\\Simd\\Backend\\x.pas';\n{$R 'icons.res' 'icons.rc'}\n{$R *.res}\nbegin end.\n"},
        {"proj/p.cfg", "-I..\\inc\n"},
        {"proj/src/Simd/Backend/x.pas",
         "unit X;\n{$I ..\\..\\Include\\Simd\\Adler32\\a.inc}\n{$I gone.inc}\nimplementation\n{$R *.dfm}\nend.\n"},
        {"proj/src/Simd/Backend/X.lfm", "the form as Lazarus keeps it"},
        // Named from a.inc, meant from the unit's folder.
        {"proj/src/Include/Simd/Adler32/a.inc",
         "{$I ..\\..\\Include\\Simd\\Common\\b.inc}\n{$I beside.inc}\n{$I unitdir.inc}\n{$I inproj.inc}\n"
         "{$I onpath.inc}\n{$R ..\\..\\res\\logo.res}\n{$R lost.res}\n"},
        {"proj/src/Include/Simd/Common/b.inc", ""},
        {"proj/src/Include/Simd/Adler32/beside.inc", ""},
        {"proj/src/Simd/Backend/beside.inc", "not this: the naming file's folder comes first"},
        {"proj/src/Simd/Backend/unitdir.inc", ""},
        {"proj/inproj.inc", ""},
        {"inc/inproj.inc", "not this: the project's folder comes before the include path"},
        {"inc/onpath.inc", ""},
        {"proj/src/res/logo.res", ""},
        {"proj/icons.rc", "the build makes icons.res of it"},
    };
    const std::vector<std::string> found = {
        "C:\\PROJ\\P.CFG", "C:\\PROJ\\SRC\\SIMD\\BACKEND\\X.PAS", "C:\\PROJ\\SRC\\SIMD\\BACKEND\\X.LFM",
        "C:\\PROJ\\SRC\\INCLUDE\\SIMD\\ADLER32\\A.INC", "C:\\PROJ\\SRC\\INCLUDE\\SIMD\\COMMON\\B.INC",
        "C:\\PROJ\\SRC\\INCLUDE\\SIMD\\ADLER32\\BESIDE.INC", "C:\\PROJ\\SRC\\SIMD\\BACKEND\\UNITDIR.INC",
        "C:\\PROJ\\INPROJ.INC", "C:\\INC\\ONPATH.INC", "C:\\PROJ\\SRC\\RES\\LOGO.RES", "C:\\PROJ\\ICONS.RC"};
    const std::vector<std::string> missing = {
        "include C:\\PROJ\\SRC\\SIMD\\BACKEND\\GONE.INC @ C:\\PROJ\\SRC\\SIMD\\BACKEND\\X.PAS:3",
        "resource C:\\PROJ\\SRC\\INCLUDE\\SIMD\\ADLER32\\LOST.RES @ C:\\PROJ\\SRC\\INCLUDE\\SIMD\\ADLER32\\A.INC:7"};
    std::vector<std::string> withOwnRes = missing;
    withOwnRes.insert(withOwnRes.begin(), "resource C:\\PROJ\\P.RES @ C:\\PROJ\\P.DPR:4");
    Files withDproj = tree;
    withDproj.push_back({"proj/p.dproj", "<Project/>"});
    std::vector<std::string> foundWithDproj = found;
    foundWithDproj.push_back("C:\\PROJ\\P.DPROJ");
    expectScans({
        {"the nested name from the unit's folder; the project's .res that nothing makes is missing", tree, found,
         {"C:\\PROJ\\P.RES", "C:\\PROJ\\SRC\\SIMD\\BACKEND\\GONE.INC", "C:\\PROJ\\SRC\\INCLUDE\\SIMD\\ADLER32\\LOST.RES"},
         "C:\\PROJ\\P.DPR", withOwnRes},
        {"MSBuild makes the project's .res from its .dproj", withDproj, foundWithDproj,
         {"C:\\PROJ\\SRC\\SIMD\\BACKEND\\GONE.INC", "C:\\PROJ\\SRC\\INCLUDE\\SIMD\\ADLER32\\LOST.RES"}, "C:\\PROJ\\P.DPR",
         missing},
    });
}

namespace {

// The line of `text` that holds `needle`, counting from 1.
std::size_t lineOf(const std::string& text, const std::string& needle)
{
    const std::size_t at = text.find(needle);
    return at == std::string::npos ? 0 : std::size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n')) + 1;
}

// A .lpi whose program is `main`, each dependency on a line of its own
// ("NAME", "NAME=DEFAULT FILE" or "NAME:FPMake"), `more` inside its
// ProjectOptions and `paths` inside its SearchPaths.
std::string lpi(const std::string& main, const std::vector<std::string>& packages, const std::string& paths = "",
                const std::string& more = "")
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <ProjectOptions>\n"
                      "    <General>\n      <MainUnit Value=\"0\"/>\n    </General>\n"
                      "    <RequiredPackages Count=\"" + std::to_string(packages.size()) + "\">\n";
    for (std::size_t i = 0; i < packages.size(); ++i) {
        const std::string& p = packages[i];
        const std::size_t eq = p.find('='), colon = p.find(':');
        const std::string item = "Item" + std::to_string(i + 1);
        xml += "      <" + item + "><PackageName Value=\"" + p.substr(0, std::min(eq, colon)) + "\"/>";
        if (eq != std::string::npos) xml += "<DefaultFilename Value=\"" + p.substr(eq + 1) + "\" Prefer=\"True\"/>";
        if (colon != std::string::npos) xml += "<DependencyType Value=\"FPMake\"/>";
        xml += "</" + item + ">\n";
    }
    return xml + "    </RequiredPackages>\n    <Units>\n      <Unit>\n        <Filename Value=\"" + main
           + "\"/>\n        <IsPartOfProject Value=\"True\"/>\n      </Unit>\n    </Units>\n" + more
           + "  </ProjectOptions>\n  <CompilerOptions>\n    <SearchPaths>\n" + paths
           + "    </SearchPaths>\n  </CompilerOptions>\n</CONFIG>\n";
}

// A .lpk of these files, requiring these packages, with `paths` inside its SearchPaths.
std::string lpk(const std::string& name, const std::vector<std::string>& files, const std::vector<std::string>& packages,
                const std::string& paths = "")
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <Package Version=\"5\">\n    <Name Value=\""
                      + name + "\"/>\n    <CompilerOptions>\n      <SearchPaths>\n" + paths
                      + "      </SearchPaths>\n    </CompilerOptions>\n    <Files>\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        xml += "      <Item" + std::to_string(i + 1) + "><Filename Value=\"" + files[i] + "\"/></Item" + std::to_string(i + 1) + ">\n";
    xml += "    </Files>\n    <RequiredPkgs>\n";
    for (std::size_t i = 0; i < packages.size(); ++i)
        xml += "      <Item" + std::to_string(i + 1) + "><PackageName Value=\"" + packages[i] + "\"/></Item"
               + std::to_string(i + 1) + ">\n";
    return xml + "    </RequiredPkgs>\n  </Package>\n</CONFIG>\n";
}

} // namespace

TEST(CompleteList, RequiredPackagesAreFoundAsLazarusFindsThemAndListedWithWhatTheirBuildsRead)
{
    LazarusConfig lazarus;
    // The installation: global links, and a package whose file lies in it.
    lazarus.write("lazarus/packager/globallinks/lcl-2.2.6.lpl", "$(LazarusDir)/lcl/interfaces/lcl.lpk\n");
    lazarus.write("lazarus/packager/globallinks/fcl-1.0.1.lpl", "$(LazarusDir)/packager/registration/fcl.lpk\n");
    lazarus.write("lazarus/components/inst/instpkg.lpk", lpk("instpkg", {"inst.pas"}, {}));
    lazarus.write("lazarus/components/inst/inst.pas", kUnit);
    MappedDrive drive;
    const std::string projectLpi =
        lpi("demo.lpr",
            {"LCL", "defpkg=../pkgs/def/defpkg.lpk", "userpkg", "treepkg", "gonepkg", "fppkg:FPMake",
             "instpkg=" + lazarus.lazarusDir() + "/components/inst/instpkg.lpk"});
    const Files files = {
        {"repo/.git/HEAD", "ref: refs/heads/main"},
        {"repo/app/demo.lpr", "program demo;\nuses Interfaces, Forms, DefUnit, UserUnit, TreeUnit, Inst;\nbegin end.\n"},
        {"repo/app/demo.lpi", projectLpi},
        {"repo/pkgs/def/defpkg.lpk", lpk("defpkg", {"src/defunit.pas"}, {"FCL", "transpkg"},
                                         "        <OtherUnitFiles Value=\"inner\"/>\n"
                                         "        <IncludeFiles Value=\"inc\"/>\n")},
        {"repo/pkgs/def/src/defunit.pas", "unit DefUnit; interface uses Helper, Classes; {$I defs.inc} end."},
        {"repo/pkgs/def/src/defunit.lfm", "object F: TF end"},
        {"repo/pkgs/def/inner/helper.pas", kUnit},
        {"repo/pkgs/def/inc/defs.inc", ""},
        {"repo/pkgs/deep/er/transpkg.lpk", lpk("transpkg", {"trans.pas"}, {})},
        {"repo/pkgs/deep/er/trans.pas", kUnit},
        {"repo/pkgs/tree/TreePkg.LPK", lpk("treepkg", {"treeunit.pas"}, {})},
        {"repo/pkgs/tree/treeunit.pas", kUnit},
        {"repo/pkgs/copy/lcl.lpk", lpk("lcl", {"lclcopy.pas"}, {})},   // the global link wins
        {"repo/pkgs/copy/lclcopy.pas", kUnit},
        {"elsewhere/userpkg.lpk", lpk("userpkg", {"userunit.pas"}, {})},
        {"elsewhere/userunit.pas", kUnit},
        {"gonepkg/gonepkg.lpk", lpk("gonepkg", {}, {})},   // outside the repository: not searched
    };
    for (const auto& [path, text] : files) drive.write(path, text);
    lazarus.links({{"userpkg", drive.host("elsewhere/userpkg.lpk")}, {"nothere", drive.host("nothere.lpk")}});

    Scan s;
    ScanComplete("C:\\REPO\\APP\\DEMO.LPR", "C:\\REPO\\APP\\DEMO.LPR", s.target());
    EXPECT_THAT(sorted(s.entries),
                ElementsAreArray(sorted({"C:\\REPO\\APP\\DEMO.LPR", "C:\\REPO\\APP\\DEMO.LPI",
                                         "C:\\REPO\\PKGS\\DEF\\DEFPKG.LPK", "C:\\REPO\\PKGS\\DEF\\SRC\\DEFUNIT.PAS",
                                         "C:\\REPO\\PKGS\\DEF\\SRC\\DEFUNIT.LFM", "C:\\REPO\\PKGS\\DEF\\INNER\\HELPER.PAS",
                                         "C:\\REPO\\PKGS\\DEF\\INC\\DEFS.INC", "C:\\REPO\\PKGS\\DEEP\\ER\\TRANSPKG.LPK",
                                         "C:\\REPO\\PKGS\\DEEP\\ER\\TRANS.PAS", "C:\\ELSEWHERE\\USERPKG.LPK",
                                         "C:\\ELSEWHERE\\USERUNIT.PAS", "C:\\REPO\\PKGS\\TREE\\TREEPKG.LPK",
                                         "C:\\REPO\\PKGS\\TREE\\TREEUNIT.PAS"})));
    EXPECT_THAT(shown(s.reports), ElementsAre("package gonepkg @ C:\\REPO\\APP\\DEMO.LPI:"
                                              + std::to_string(lineOf(projectLpi, "gonepkg"))));
    EXPECT_EQ(MissingText(s.reports.at(0)), "The package gonepkg, required by C:\\REPO\\APP\\DEMO.LPI line "
                                                + std::to_string(lineOf(projectLpi, "gonepkg"))
                                                + ", is found nowhere! Its files are not in the backup list.");
}

TEST(CompleteList, WithoutARepositoryPackagesAreLookedForTwoLevelsAbove)
{
    expectScans({
        {"a package two levels above the project's folder, not three",
         {{"a/b/c/p.lpr", "program P; begin end."},
          {"a/b/c/p.lpi", lpi("p.lpr", {"near", "far"})},
          {"a/x/near.lpk", lpk("near", {"near.pas"}, {})},
          {"a/x/near.pas", kUnit},
          {"far/far.lpk", lpk("far", {}, {})}},
         {"C:\\A\\B\\C\\P.LPI", "C:\\A\\X\\NEAR.LPK", "C:\\A\\X\\NEAR.PAS"},
         {"far"},
         "C:\\A\\B\\C\\P.LPR"},
    });
}

TEST(CompleteList, LazarusSearchPathsHaveTheirMacrosExpandedForThisMachineAndEveryBuildMode)
{
    const LazarusMachine here = ThisLazarusMachine();
    const std::string os = here.srcOS + "/" + here.targetOS;
    const std::string projectLpi = lpi(
        "p.lpr", {},
        "      <OtherUnitFiles Value=\"platform;platform/$(SrcOS);platform/$(SrcOS)/$(TargetOS);"
        "widgets/$(LCLWidgetType);$(LazarusDir)/lcl/units\"/>\n"
        "      <IncludeFiles Value=\"$(ProjOutDir);$(Nowhere)/inc\"/>\n"
        "      <UnitOutputDirectory Value=\"out/$(TargetCPU)\"/>\n",
        "    <BuildModes Count=\"2\">\n      <Item1 Name=\"Default\" Default=\"True\"/>\n"
        "      <Item2 Name=\"Qt\">\n        <MacroValues Count=\"1\">\n"
        "          <Macro1 Name=\"LCLWidgetType\" Value=\"qt5\"/>\n        </MacroValues>\n"
        "        <CompilerOptions><SearchPaths><OtherUnitFiles Value=\"modes/$(BuildMode);$(nowhere)\"/>"
        "</SearchPaths></CompilerOptions>\n      </Item2>\n    </BuildModes>\n");
    Files files = {
        {"proj/p.lpr", "program P;\nuses Base, Os, OsTarget, GtkW, QtW, Rel, Lclu;\n{$I gen.inc}\nbegin end.\n"},
        {"proj/p.lpi", projectLpi},
        {"proj/platform/base.pas", kUnit},
        {"proj/platform/" + here.srcOS + "/os.pas", kUnit},
        {"proj/platform/" + os + "/ostarget.pas", kUnit},
        {"proj/widgets/gtk2/gtkw.pas", kUnit},
        {"proj/widgets/qt5/qtw.pas", kUnit},
        {"proj/modes/Qt/rel.pas", kUnit},
        {"proj/out/" + here.targetCPU + "/gen.inc", "made by the build"},
        {"@lazarus/lcl/units/lclu.pas", "a library unit of the installation"},
    };
    expectScans({
        {"the machine's target, every build mode's values; an unknown macro named once, where first used", files,
         {"C:\\PROJ\\P.LPI", "C:\\PROJ\\PLATFORM\\BASE.PAS", EntryText("C:\\PROJ\\PLATFORM\\" + here.srcOS + "\\OS.PAS"),
          EntryText("C:\\PROJ\\PLATFORM\\" + here.srcOS + "\\" + here.targetOS + "\\OSTARGET.PAS"),
          "C:\\PROJ\\WIDGETS\\GTK2\\GTKW.PAS", "C:\\PROJ\\WIDGETS\\QT5\\QTW.PAS", "C:\\PROJ\\MODES\\QT\\REL.PAS",
          EntryText("C:\\PROJ\\OUT\\" + here.targetCPU + "\\GEN.INC")},
         {"The macro $(nowhere) cannot be expanded: the paths that use it are left out"},
         "C:\\PROJ\\P.LPR",
         {"unknown The macro $(nowhere) cannot be expanded: the paths that use it are left out @ C:\\PROJ\\P.LPI:"
          + std::to_string(lineOf(projectLpi, "$(nowhere)"))}},
    });
}

TEST(CompleteList, TheLpiOfALprAndItsUnits)
{
    const std::string tests =
        lpi("HashLib.lpr", {}, "      <OtherUnitFiles Value=\"src\"/>\n",
            "    <Units>\n      <Unit><Filename Value=\"forms/unit9.pas\"/><IsPartOfProject Value=\"True\"/></Unit>\n"
            "      <Unit><Filename Value=\"lost.pas\"/><IsPartOfProject Value=\"True\"/></Unit>\n    </Units>\n");
    expectScans({
        {"the .lpi in its folder whose program it is; a unit not where it says is found on the search path",
         {{"proj/HashLib.lpr", "program HashLib;\nuses Core;\nbegin end.\n"},
          {"proj/HashLib.Tests.lpi", tests},
          {"proj/Other.lpi", lpi("other.lpr", {}, "      <OtherUnitFiles Value=\"decoy\"/>\n")},
          {"proj/src/core.pas", kUnit},
          {"proj/src/unit9.pas", kUnit},
          {"proj/decoy/core.pas", "not this"}},
         {"C:\\PROJ\\HASHLIB.TESTS.LPI", "C:\\PROJ\\SRC\\CORE.PAS", "C:\\PROJ\\SRC\\UNIT9.PAS"},
         {"C:\\PROJ\\LOST.PAS"},
         "C:\\PROJ\\HASHLIB.LPR",
         {"unit C:\\PROJ\\LOST.PAS @ C:\\PROJ\\HASHLIB.TESTS.LPI:" + std::to_string(lineOf(tests, "lost.pas"))}},
    });
}

TEST(CompleteList, ManySourcesAreReadOnSeveralThreadsAndTakenInOrder)
{
    // Enough units that the sources are read by more threads than one; each
    // names one more unit, a missing one and an include file.
    constexpr int kUnits = 400;
    Files files;
    std::string project = "program P;\nuses";
    std::vector<std::string> entries, missing;
    // Unit u uses unit u + 1, and the last, 399, uses unit 0 again, so the units form a ring that
    // has to be left once all are known. The includes lie in inc and are reached through the -Iinc
    // of p.cfg.
    for (int u = 0; u < kUnits; ++u) {
        const std::string n = std::to_string(u);
        files.push_back({"proj/u" + n + ".pas", "unit U" + n + "; interface uses U" + std::to_string((u + 1) % kUnits)
                                                    + ", Gone" + n + " in 'gone" + n + ".pas'; {$I u" + n
                                                    + ".inc} implementation end."});
        files.push_back({"proj/inc/u" + n + ".inc", "{$I deeper" + n + ".inc}"});
        files.push_back({"proj/inc/deeper" + n + ".inc", ""});
        entries.push_back("C:\\PROJ\\U" + n + ".PAS");
        entries.push_back("C:\\PROJ\\INC\\U" + n + ".INC");
        entries.push_back("C:\\PROJ\\INC\\DEEPER" + n + ".INC");
        // The project names eight units, U0, U50 and so on to U350, with a comma before each but
        // the first. The other 392 are found only by following these.
        if (u % 50 == 0) project += std::string(u ? "," : "") + " U" + n;
    }
    // Each unit of the project's clause starts a chain of units, and the
    // chains are followed side by side, one unit of each in turn.
    for (int step = 0; step < 50; ++step)
        for (int chain = 0; chain < kUnits / 50; ++chain)
            missing.push_back("C:\\PROJ\\GONE" + std::to_string(chain * 50 + step) + ".PAS");
    files.push_back({"proj/p.dpr", project + ";\nbegin end."});
    files.push_back({"proj/p.cfg", "-Iinc\n"});
    entries.push_back("C:\\PROJ\\P.CFG");
    // The missing units must come as GONE0, GONE50, on to GONE350, then GONE1, GONE51 and so on.
    // That order is compared as it stands, so results taken in the order the threads happen to
    // finish would fail.
    expectScans({{"400 units", files, entries, missing}});
}

// ---- the list loader ------------------------------------------------------------------

namespace {

// What one build delivered: list as it stands after exclusion, and moments as a log in which added
// entries and the loader's notifications share one sequence, so that their order can be checked.
struct Built {
    SortedStringList list;
    std::vector<std::string> missing, moments;
};

Built build(const ListOptions& options, const std::string& project = "C:\\PROJ\\P.DPR")
{
    Built b;
    const ListTarget target{
        {[&](const std::string& e) {
             b.list.add(e);
             b.moments.push_back("add " + e);
         },
         [&](const MissingFile& m) { b.missing.push_back(m.name); }},
        [&](const ExclusionMasks& masks) { RemoveExcluded(b.list, masks); },
    };
    BuildMoments moments;
    moments.scan.opened = [&] { b.moments.push_back("opened"); };
    moments.scan.scanned = [&] { b.moments.push_back("scanned"); };
    moments.excluding = [&] { b.moments.push_back("excluding"); };
    BuildProjectList(project, "C:\\proj\\p.dpr", options, target, moments);
    return b;
}

} // namespace

TEST(CompleteListLoader, OnTheOptionMasksApplyAndTheMomentsComeInOrder)
{
    MappedDrive drive;
    // The second line is a comment that contains the word "in", and the include on the third means
    // something only to the complete scan. The same text therefore tells the two ways of building
    // apart.
    drive.write("proj/p.dpr", "uses Unit1 in 'unit1.pas' {Form1};\r\n{ the units in this project }\r\n{$I p.inc}\r\n");
    drive.write("proj/unit1.pas", kUnit);
    drive.write("proj/unit1.dfm", "form");
    drive.write("proj/p.inc", "");

    ListOptions options;
    options.includeProject = true;
    options.masks = {".dfm"};
    const Built plain = build(options);
    EXPECT_THAT(plain.list.items(), ElementsAre("C:\\proj\\p.dpr", "C:\\PROJ\\UNIT1.PAS"));
    // The plain build looks for "in" without regard to comments. It takes what follows as a path
    // and loses the first character, where a quote would stand, so "this project }" becomes HIS
    // PROJECT }. The complete build skips the comment and reports nothing.
    EXPECT_THAT(plain.missing, ElementsAre("C:\\PROJ\\HIS PROJECT }"));

    options.complete = true;
    const Built complete = build(options);
    EXPECT_THAT(complete.list.items(), ElementsAre("C:\\proj\\p.dpr", "C:\\PROJ\\P.INC", "C:\\PROJ\\UNIT1.PAS"));
    EXPECT_THAT(complete.missing, IsEmpty());
    EXPECT_THAT(complete.moments.front(), "opened");
    // The project joins the list after the scan has ended and before the masks are applied.
    EXPECT_THAT(std::vector<std::string>(complete.moments.end() - 3, complete.moments.end()),
                ElementsAre("scanned", "add C:\\proj\\p.dpr", "excluding"));
}

TEST(CompleteListLoader, TheProjectFilesFailuresAreRaisedNamingIt)
{
    MappedDrive drive;
    // The directory has to exist for the error to be "File not found", which speaks of the file
    // and not of its path.
    drive.mkdir("proj");
    ListOptions options;
    options.complete = true;
    try {
        build(options, "C:\\PROJ\\NONE.DPR");
        FAIL() << "built from a project that is not there";
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file C:\\PROJ\\NONE.DPR: File not found");
    }

    drive.write("proj/p.dpr", "uses Unit1 in 'unit1.pas';");
    drive.write("proj/unit1.pas", kUnit);
    // The project is the first file read, so the first read is the one to fail. A fault in a
    // unit's file raises nothing, as the next test shows.
    dos::injectReadFault(1, dos::ReadFault);
    // The inner handler checks the text and throws the same exception again; without that
    // EXPECT_THROW would see none and fail.
    EXPECT_THROW(
        {
            try {
                build(options);
            } catch (const EFReadError& e) {
                EXPECT_THAT(e.what(), HasSubstr("C:\\PROJ\\P.DPR: Read fault"));
                throw;
            }
        },
        EFReadError);
    dos::clearFaults();
}

TEST(CompleteListLoader, AUnitThatCannotBeReadIsListedAndNotFollowed)
{
    MappedDrive drive;
    drive.write("proj/p.dpr", "uses Broken in 'broken.pas';");
    drive.write("proj/broken.pas", "unit Broken; interface uses Beyond; end.");
    drive.write("proj/beyond.pas", kUnit);
    ListOptions options;
    options.complete = true;
    dos::injectReadFault(2, dos::ReadFault);   // the first read is the project's
    const Built b = build(options);
    dos::clearFaults();
    EXPECT_THAT(b.list.items(), ElementsAre("C:\\PROJ\\BROKEN.PAS", "C:\\proj\\p.dpr"));
    EXPECT_THAT(b.missing, IsEmpty());
}
