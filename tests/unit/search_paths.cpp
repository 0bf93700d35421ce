// Unit and include search paths, and a Lazarus project's units, as the files
// beside a project name them; on small fixture trees mapped as drive C.
#include "core/project/SearchPaths.h"
#include "support/lazarus_config.h"
#include "support/mapped_drive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAreArray;

namespace {

// One project directory and the three lists that ReadSearchPaths must give for it. Order and
// length count, and an empty list means that nothing may be found.
struct Case {
    // Printed with a failed expectation, since all cases share one loop and the line number alone
    // would not tell them apart.
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;   // host path below the drive, text
    // Directories are upper-case DOS paths ending in a backslash, while project units are full
    // file names without one.
    std::vector<std::string> units, includes, projectUnits;
};

} // namespace

TEST(SearchPaths, FromEachKindOfProjectFile)
{
    const Case cases[] = {
        {".dproj: every configuration's group, macros left out, entities read",
         {{"proj/p.dproj",
           "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\r\n"
           "  <PropertyGroup Condition=\"'$(Base)'!=''\">\r\n"
           "    <DCC_UnitSearchPath>lib;$(BDS)\\lib;$(DCC_UnitSearchPath)</DCC_UnitSearchPath>\r\n"
           "    <DCC_IncludePath>inc</DCC_IncludePath>\r\n  </PropertyGroup>\r\n"
           "  <PropertyGroup Condition=\"'$(Cfg_1)'!=''\">\r\n"
           "    <DCC_UnitSearchPath>..\\R&amp;D ; lib</DCC_UnitSearchPath>\r\n  </PropertyGroup>\r\n</Project>\r\n"}},
         {"C:\\PROJ\\LIB\\", "C:\\R&D\\"},
         {"C:\\PROJ\\LIB\\", "C:\\PROJ\\INC\\", "C:\\R&D\\"},
         {}},
        {".dof: SearchPath of [Directories] only, for units and includes alike",
         {{"proj/p.dof", "[Compiler]\r\nSearchPath=inc\r\n[Directories]\r\nOutputDir=out\r\n"
                         "searchpath = lib;\"C:\\Program Files\\Shared\";$(DELPHI)\\Lib\r\n"
                         "[Other]\r\nSearchPath=x\r\n"}},
         {"C:\\PROJ\\LIB\\", "C:\\PROGRAM FILES\\SHARED\\"},
         {"C:\\PROJ\\LIB\\", "C:\\PROGRAM FILES\\SHARED\\"},
         {}},
        {".cfg of Delphi: -U and -I, quoted lists",
         {{"proj/p.cfg", "-$A8\r\n-E\"out\"\r\n-U\"lib;..\\R&D\"\r\n  -I\"inc\"\r\n-R\"res\"\r\n"}},
         {"C:\\PROJ\\LIB\\", "C:\\R&D\\"},
         {"C:\\PROJ\\INC\\"},
         {}},
        {".cfg of Free Pascal: -Fu and -Fi, not -FU nor -FE nor macros",
         {{"proj/p.cfg", "#IFDEF DEBUG\n-Fulib\n#ENDIF\n-Fiinc\n-FUout\n-FEout\n-Fu/usr/lib/fpc/$fpcversion/units\n"}},
         {"C:\\PROJ\\LIB\\"},
         {"C:\\PROJ\\INC\\"},
         {}},
        {".lpi: search paths of every build mode, the units that are part of the project",
         {{"proj/p.lpi",
           "<?xml version=\"1.0\"?>\n<CONFIG><ProjectOptions>\n"
           "<BuildModes><Item1 Name=\"Debug\"><CompilerOptions><SearchPaths><OtherUnitFiles Value=\"lib\"/>"
           "</SearchPaths></CompilerOptions></Item1></BuildModes>\n"
           "<Units Count=\"3\"><Unit0><Filename Value=\"p.dpr\"/><IsPartOfProject Value=\"True\"/></Unit0>"
           "<Unit1><Filename Value=\"src/a.pas\"/><IsPartOfProject Value=\"True\"/></Unit1>"
           "<Unit2><Filename Value=\"b.pas\"/><IsPartOfProject Value=\"False\"/></Unit2></Units>\n"
           "</ProjectOptions><CompilerOptions><SearchPaths><IncludeFiles Value=\"$(ProjOutDir);inc\"/>"
           "<OtherUnitFiles Value=\"src;lib\"/></SearchPaths></CompilerOptions></CONFIG>\n"}},
         {"C:\\PROJ\\LIB\\", "C:\\PROJ\\SRC\\"},
         {"C:\\PROJ\\INC\\"},
         {"C:\\PROJ\\SRC\\A.PAS"}},
        {".lpi of newer Lazarus: Unit items without numbers",
         {{"proj/p.lpi", "<CONFIG><ProjectOptions><Units>"
                         "<Unit><Filename Value=\"a.pas\"/><IsPartOfProject Value=\"True\"/></Unit>"
                         "<Unit><Filename Value=\"c.pp\"/><IsPartOfProject Value=\"True\"/></Unit>"
                         "</Units></ProjectOptions></CONFIG>"}},
         {},
         {},
         {"C:\\PROJ\\A.PAS", "C:\\PROJ\\C.PP"}},
        {"all four in their order, each directory once, those not there left out",
         {{"proj/p.dproj", "<Project><PropertyGroup><DCC_UnitSearchPath>lib;nowhere</DCC_UnitSearchPath>"
                           "</PropertyGroup></Project>"},
          {"proj/p.dof", "[Directories]\nSearchPath=src;LIB\n"},
          {"proj/p.cfg", "-U.\\lib\\;src\n"},
          {"proj/p.lpi", "<CONFIG><SearchPaths><OtherUnitFiles Value=\"inc;lib\"/></SearchPaths></CONFIG>"}},
         {"C:\\PROJ\\LIB\\", "C:\\PROJ\\SRC\\", "C:\\PROJ\\INC\\"},
         {"C:\\PROJ\\LIB\\", "C:\\PROJ\\SRC\\"},
         {}},
        {"broken files give what they hold up to the break",
         {{"proj/p.dproj", "<Project><PropertyGroup><DCC_UnitSearchPath>lib</DCC_UnitSearchPath><oops"},
          {"proj/p.lpi", "<CONFIG><OtherUnitFiles Value=\"src\"/><Units><Unit0><Filename Value=\"a.pas\""}},
         {"C:\\PROJ\\LIB\\", "C:\\PROJ\\SRC\\"},
         {"C:\\PROJ\\LIB\\"},
         {}},
    };
    for (const auto& c : cases) {
        LazarusConfig lazarus;
        MappedDrive drive;
        for (const char* dir : {"proj/lib", "proj/inc", "proj/src", "R&D", "Program Files/Shared"}) drive.mkdir(dir);
        for (const auto& [path, text] : c.files) drive.write(path, text);
        drive.write("proj/p.dpr", "program P; begin end.");
        const ProjectSearchPaths paths = ReadSearchPaths("C:\\PROJ\\P.DPR");
        EXPECT_THAT(paths.units, ElementsAreArray(c.units)) << c.name;
        EXPECT_THAT(paths.includes, ElementsAreArray(c.includes)) << c.name;
        std::vector<std::string> files;
        for (const auto& f : paths.files) files.push_back(f.file);
        EXPECT_THAT(files, ElementsAreArray(c.projectUnits)) << c.name;
    }
}

TEST(SearchPaths, AnAbsolutePathWithAForwardSlashIsAHostPath)
{
    LazarusConfig lazarus;
    TempTree shared("pelbury-shared");
    shared.mkdir("units");
    MappedDrive drive;
    drive.mkdir("units");
    drive.write("proj/p.lpi", "<CONFIG><OtherUnitFiles Value=\"" + shared.host("units") + ";/units\"/>"
                              "<IncludeFiles Value=\"\\units\"/></CONFIG>");
    drive.write("proj/p.dpr", "");
    const ProjectSearchPaths paths = ReadSearchPaths("C:\\PROJ\\P.DPR");
    // The shared tree lies on no drive but Z:, the whole host.
    EXPECT_THAT(paths.units, ElementsAreArray({dos::upper(dos::fromHost(shared.host("units"))) + "\\"}));
    EXPECT_THAT(paths.includes, ElementsAreArray({"C:\\UNITS\\"}));
}
