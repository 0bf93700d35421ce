// The macros of Lazarus search paths, expanded for a machine given here, and
// the values a project's build modes and a package's build macros give them.
#include "core/project/LazarusFiles.h"
#include "core/project/LazarusMacros.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

const LazarusMachine kMachine{"linux", "x86_64", "unix", "", "gtk2", "3.2.2", "/home/me/.lazarus", "/usr/lib/lazarus/2.2.6"};

} // namespace

TEST(LazarusMacros, EachMacroOfTheMachineAndEveryValueOfTheOthers)
{
    LazarusMacros macros(kMachine);
    macros.addLiteral("ProjPath", "C:\\PRO$(J)\\");
    macros.add("LCLWidgetType", "qt5");   // a build mode's
    macros.add("Nested", "$(TargetCPU)-$(TargetOS)");
    macros.add("Loop", "$(Loop)");
    ::setenv("PELBURY_TEST_ENV", "from-env", 1);
    struct Case {
        const char* written;
        std::vector<std::string> texts;
        std::vector<std::string> unknown = {};
    };
    const Case cases[] = {
        {"platform\\$(SrcOS)\\$(TargetOS)", {"platform\\unix\\linux"}},
        {"p/$(srcos2)", {"p/"}},
        {"fpc/$(FPCVer)/$(TargetCPU)", {"fpc/3.2.2/x86_64"}},
        {"$(LazarusDir)/lcl", {"/usr/lib/lazarus/2.2.6/lcl"}},
        {"$(ProjPath)src", {"C:\\PRO$(J)\\src"}},
        {"w/$(LCLWidgetType)", {"w/gtk2", "w/qt5"}},
        {"$(LCLWidgetType)-$(LCLWidgetType)", {"gtk2-gtk2", "gtk2-qt5", "qt5-gtk2", "qt5-qt5"}},
        {"lib/$(Nested)", {"lib/x86_64-linux"}},
        {"$Env(PELBURY_TEST_ENV)/x", {"from-env/x"}},
        {"cost$$ and $ alone", {"cost$ and $ alone"}},
        {"a/$(Nowhere);", {}, {"$(Nowhere)"}},
        {"$PkgDir(other)/x", {}, {"$PkgDir(other)"}},
        {"$(Loop)", {}, {"$(Loop)"}},
        {"$(Open", {}, {"$(Open"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> unknown;
        EXPECT_THAT(macros.expand(c.written, [&](const std::string& m) { unknown.push_back(m); }),
                    ElementsAreArray(c.texts))
            << c.written;
        EXPECT_THAT(unknown, ElementsAreArray(c.unknown)) << c.written;
    }
    ::unsetenv("PELBURY_TEST_ENV");
}

TEST(LazarusMacros, ThisMachineIsTheTargetThisProgramWasBuiltFor)
{
    const LazarusMachine here = ThisLazarusMachine();
    EXPECT_EQ(here.srcOS, "unix");
    EXPECT_FALSE(here.targetOS.empty());
    EXPECT_FALSE(here.targetCPU.empty());
    ::setenv("PELBURY_LAZARUS_CONFIG", "/nowhere/config/", 1);
    EXPECT_EQ(ThisLazarusMachine().configDir, "/nowhere/config");
    ::unsetenv("PELBURY_LAZARUS_CONFIG");
}

TEST(LazarusFiles, WhatAProjectOrAPackageFileSays)
{
    const LazarusFile lpi = ReadLazarusFile(
        "<CONFIG><ProjectOptions><General><MainUnit Value=\"1\"/></General>\n"
        "<BuildModes Count=\"2\"><Item1 Name=\"Default\" Default=\"True\"/><Item2 Name=\"Release\">\n"
        "<MacroValues Count=\"1\"><Macro1 Name=\"LCLWidgetType\" Value=\"qt5\"/></MacroValues></Item2></BuildModes>\n"
        "<RequiredPackages Count=\"3\"><Item1><PackageName Value=\"LCL\"/></Item1>\n"
        "<Item2><PackageName Value=\"mine\"/><DefaultFilename Value=\"../mine/mine.lpk\" Prefer=\"True\"/></Item2>\n"
        "<Item3><PackageName Value=\"fcl-web\"/><DependencyType Value=\"FPMake\"/></Item3></RequiredPackages>\n"
        "<Units Count=\"2\"><Unit0><Filename Value=\"other.pas\"/></Unit0>\n"
        "<Unit1><Filename Value=\"p.lpr\"/><IsPartOfProject Value=\"True\"/></Unit1></Units></ProjectOptions></CONFIG>");
    EXPECT_EQ(lpi.mainUnit, 1u);
    EXPECT_THAT(lpi.buildModes, ElementsAre("Default", "Release"));
    ASSERT_EQ(lpi.macroValues.size(), 1u);
    EXPECT_EQ(lpi.macroValues[0].name + "=" + lpi.macroValues[0].value, "LCLWidgetType=qt5");
    ASSERT_EQ(lpi.required.size(), 3u);
    EXPECT_EQ(lpi.required[1].defaultFile, "../mine/mine.lpk");
    EXPECT_EQ(lpi.required[1].line, 5u);
    EXPECT_TRUE(lpi.required[2].fpmake);
    ASSERT_EQ(lpi.units.size(), 2u);
    EXPECT_FALSE(lpi.units[0].part);
    EXPECT_TRUE(lpi.units[1].part);

    const LazarusFile lpk = ReadLazarusFile(
        "<CONFIG><Package><CompilerOptions><BuildMacros><Count Value=\"1\"/><Item1>"
        "<Identifier Value=\"MyTarget\"/><Values Count=\"2\"><Item1 Value=\"win\"/><Item2 Value=\"unix\"/></Values>"
        "<ValueDescriptions Count=\"2\"><Item1 Value=\"no value\"/></ValueDescriptions></Item1></BuildMacros>"
        "<SearchPaths><OtherUnitFiles Value=\"src/$(MyTarget)\"/></SearchPaths></CompilerOptions>"
        "<Files Count=\"1\"><Item1><Filename Value=\"src/a.pas\"/></Item1></Files></Package></CONFIG>");
    std::vector<std::string> values;
    for (const auto& v : lpk.macroValues) values.push_back(v.name + "=" + v.value);
    EXPECT_THAT(values, ElementsAre("MyTarget=win", "MyTarget=unix"));
    ASSERT_EQ(lpk.units.size(), 1u);
    EXPECT_TRUE(lpk.units[0].part);   // every file of a package is
    EXPECT_THAT(lpk.required, IsEmpty());
}
