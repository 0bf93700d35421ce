// The complete list on small fixture trees mapped as drive C: every file the
// compiler reads to build the project again, each found without regard to
// case and listed once.
#include "app/CompleteList.h"
#include "app/ListLoader.h"
#include "platform/testing/faults.h"
#include "components/Helpers.h"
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

// One fixture tree and what a scan of it must give. Found entries are sorted before they are
// compared, but missing is compared in the order reported. The two defaults let a case stop after
// entries; one that names another project has to give missing first.
struct Case {
    const char* name;
    Files files;
    std::vector<std::string> entries;   // in any order
    std::vector<std::string> missing = {};
    std::string project = "C:\\PROJ\\P.DPR";
};

// Expected and found entries both pass through the list's own ordering, so a case can name its
// files in whatever order reads best.
std::vector<std::string> sorted(const std::vector<std::string>& entries)
{
    SortedStringList list;
    for (const auto& e : entries) list.add(e);
    return list.items();
}

// The callbacks from target() hold the address of this object. It must stay where it is and
// outlive the scan that uses them, since a copy would not receive what they report.
struct Scan {
    std::vector<std::string> entries, missing;
    ScanTarget target()
    {
        return {[this](const std::string& e) { entries.push_back(e); },
                [this](const std::string& n) { missing.push_back(n); }};
    }
};

// Each call writes its files to a drive of its own, so a case sees no files of the one before. The
// result holds plain strings and can be used after the drive is gone. The project file is not
// among the entries here; in the loader tests below it is added after the scan.
Scan scan(const Files& files, const std::string& project)
{
    MappedDrive drive;
    for (const auto& [path, text] : files) drive.write(path, text);
    Scan s;
    ScanComplete(project, false, project, s.target());
    return s;
}

void expectScans(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        const Scan s = scan(c.files, c.project);
        EXPECT_THAT(sorted(s.entries), ElementsAreArray(sorted(c.entries))) << c.name;
        EXPECT_THAT(s.missing, ElementsAreArray(c.missing)) << c.name;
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
    // The second case completes paths against C:\PROJ. 'sub\..\b.pas' shrinks to C:\PROJ\B.PAS,
    // '\lib\e.pas' starts at the root of the drive, 'c:f.pas' has a drive but no directory and so
    // lands in the project's, and 'Sub\G' gains .PAS. 'sub\' has no file name at all and becomes
    // C:\PROJ\SUB\.PAS, which is reported missing. In the third, gone.dfm exists but is not
    // listed, because a form follows its unit.
    expectScans({
        {"comments and strings name nothing, not even files that are there",
         {{"proj/p.dpr", "program P;\r\nuses\r\n  Forms,\r\n  // Old in 'old.pas',\r\n  { Gone in 'gone.pas', }\r\n"
                         "  Unit1 in 'unit1.pas' {Form1},\r\n  Unit2 in 'Unit2';\r\nbegin\r\n"
                         "  Application.Title := 'Backup in progress';\r\nend.\r\n"},
          {"proj/Unit1.PAS", kUnit}, {"proj/unit1.dfm", "form"}, {"proj/UNIT2.pas", kUnit}, {"proj/old.pas", kUnit}},
         {"C:\\PROJ\\UNIT1.PAS", "C:\\PROJ\\UNIT1.DFM", "C:\\PROJ\\UNIT2.PAS"}},
        {"in paths of every form completed as the project reader completes them",
         {{"proj/p.dpr", "uses A in 'sub/a.pas', B in 'sub\\..\\b.pas', C in '.\\c.pas', D in 'sub//d.pas',\n"
                         "  E in '\\lib\\e.pas', F in 'c:f.pas', G in 'Sub\\G', H in 'sub\\';"},
          {"proj/sub/a.pas", kUnit}, {"proj/b.pas", kUnit}, {"proj/c.pas", kUnit}, {"proj/sub/d.pas", kUnit},
          {"lib/e.pas", kUnit}, {"proj/f.pas", kUnit}, {"proj/sub/g.pas", kUnit}},
         {"C:\\PROJ\\SUB\\A.PAS", "C:\\PROJ\\B.PAS", "C:\\PROJ\\C.PAS", "C:\\PROJ\\SUB\\D.PAS", "C:\\LIB\\E.PAS",
          "C:\\PROJ\\F.PAS", "C:\\PROJ\\SUB\\G.PAS"},
         {"C:\\PROJ\\SUB\\.PAS"}},
        {"a missing unit is reported once, its form left out",
         {{"proj/p.dpr", "uses Gone in 'gone.pas' {Gone}, Again in 'GONE.PAS';"}, {"proj/gone.dfm", "form"}},
         {},
         {"C:\\PROJ\\GONE.PAS"}},
        {"an expression is reported by its unit, a file it might mean is left out",
         {{"proj/p.dpr", "uses Unit3 in 'sub\\' + 'unit3.pas', Unit1 in 'unit1.pas';"},
          {"proj/sub/unit3.pas", kUnit}, {"proj/unit1.pas", kUnit}},
         {"C:\\PROJ\\UNIT1.PAS"},
         {ExpressionPathName("Unit3", "'sub\\' + 'unit3.pas'")}},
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

// Each include is looked for from the file that names it, at every depth. main.pas leads to
// sub\Defs.Inc, that to sub\inner\more.inc, and that to the deep.inc in sub\inner, not the one in
// the project's directory. shared.inc is not in sub and is taken from the project's directory;
// onpath.inc is in neither and comes from -I..\inc.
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
        {"a name without an extension: .inc, then .pas, then .pp",
         {{"proj/p.dpr", "{$I a}{$I b}{$I c}{$I d}"},
          {"proj/a.inc", ""}, {"proj/a.pas", ""}, {"proj/b.pas", ""}, {"proj/b.pp", ""}, {"proj/c.pp", ""},
          {"proj/d", "an extension is added, never taken away"}},
         {"C:\\PROJ\\A.INC", "C:\\PROJ\\B.PAS", "C:\\PROJ\\C.PP"}},
        {"switches, compile-time texts and missing files list nothing and report nothing",
         {{"proj/p.dpr", "{$I+}{$I-}{$I %DATE%}{$I nowhere.inc}"}, {"proj/+", ""}}, {}},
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

// The second argument to BuildProjectList is the spelling under which the project enters the list,
// which is why the tests find C:\proj\p.dpr in small letters. The callbacks refer to b and are
// used during the call, before b is returned. Masks take entries out of list only; the log keeps
// the additions.
Built build(const ListOptions& options, const std::string& project = "C:\\PROJ\\P.DPR")
{
    Built b;
    const ListTarget target{
        {[&](const std::string& e) {
             b.list.add(e);
             b.moments.push_back("add " + e);
         },
         [&](const std::string& n) { b.missing.push_back(n); }},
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
    // Broken exists, so it is listed and not reported missing. Its text was never had, so Beyond,
    // which only it names, stays out although the file is there.
    EXPECT_THAT(b.list.items(), ElementsAre("C:\\PROJ\\BROKEN.PAS"));
    EXPECT_THAT(b.missing, IsEmpty());
}
