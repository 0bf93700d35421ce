// Building the backup list of a large project against stat() of every file
// the list names, once each.
//
// A generated project of 5,000 units over 20 directories, each unit with a
// form file (10,000 files, host names in lower case, named in capitals by the
// project file): scan, sorted insertion, exclusion masks and the byte total,
// as New Backup does them (the total as the status bar counts it).
//
// Its complete list: 5,000 units of some substance over 20 directories, each
// with a form file and an include file of its own and the project's shared
// include file; the project names 4,000 of them with their paths, the other
// thousand lie in four library directories on the search path of its .dproj
// and are reached through the uses clauses of the others. Every unit and
// include file is read, every name looked up without regard to case.
//
// The same 5,000 units as a Lazarus project (.lpr, .lpi) that requires a
// package (.lpk) of 2,000 of them: the project's 3,000 lie in 16 directories
// on its search path, two thirds of them named in the .lpi's Units as part of
// the project, the rest reached through the uses clauses; the package's lie in
// 4 directories on its own path, every one named in its Files, as Lazarus
// writes them.
//
// Then 50,000 entries inserted into the main window's list box, which must
// take under a second.
#include "bench/support/work_directory.h"
#include "core/project/BackupList.h"
#include "core/project/CompleteList.h"
#include "window/Frmmain.h"
#include "core/project/ProjectReader.h"
#include "core/helpers/Helpers.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kDirectories = 20;
constexpr int kUnits = 5000;
// Units of the complete variant that its project names by no path: they
// lie in library directories on its search path.
constexpr int kUnitsBySearchPath = 1000;
constexpr int kLibraryDirectories = 4;
// Units of the Lazarus variant that its required package holds.
constexpr int kPackageUnits = 2000;
constexpr int kPackageDirectories = 4;
constexpr int kRounds = 5;
constexpr int kListEntries = 50000;

double millisSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The best of the rounds; `first` receives the first, which reads every
// directory listing afresh.
template <typename Fn>
double best(Fn fn, double* first = nullptr)
{
    double best = 1e300;
    for (int r = 0; r < kRounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        const double took = millisSince(start);
        if (r == 0 && first) *first = took;
        best = std::min(best, took);
    }
    return best;
}

std::string numbered(const char* format, int n)
{
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// A unit of some substance: clauses, directives, comments and strings that
// the complete list reads past. It uses two units of those numbered from
// `first`, `count` of them: a package's units use none of the program's.
std::string unitText(int u, int first = 0, int count = kUnits)
{
    const auto other = [&](int n) { return numbered("Unit%04d", first + (u - first + n) % count); };
    const std::string name = numbered("Unit%04d", u);
    std::string text = "unit " + name + ";\r\n\r\n{$I common.inc}\r\n\r\ninterface\r\n\r\nuses\r\n"
                       "  {$IFDEF MSWINDOWS} Windows, Messages, {$ENDIF}\r\n"
                       "  SysUtils, Classes, Graphics, Controls, Forms, Dialogs, "
                       + other(1) + ";\r\n\r\ntype\r\n  T" + name
                       + " = class(TForm)\r\n    procedure FormCreate(Sender: TObject);\r\n  end;\r\n\r\n"
                         "implementation\r\n\r\nuses " + other((u - first) * 6 + 3)
                       + "; { the unit that shows the details }\r\n\r\n{$R *.dfm}\r\n{$I " + dos::lower(name)
                       + ".inc}\r\n\r\n";
    for (int p = 0; p < 8; ++p)
        text += "procedure T" + name + ".FormCreate(Sender: TObject);\r\nbegin\r\n"
                "  // uses Nothing in 'nothing.pas';\r\n  Caption := 'Form in ''" + name + "'' uses none';\r\n"
                "  (* a comment in the old style *)\r\nend;\r\n\r\n";
    return text + "end.\r\n";
}

void write(std::vector<std::string>& hostFiles, const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    hostFiles.push_back(path);
}

// The project of the plain scan: units and forms, each named with its path.
std::vector<std::string> writePlainProject(const std::string& root)
{
    std::vector<std::string> hostFiles;
    std::string project = "program Big;\r\n\r\nuses\r\n  Forms";
    for (int u = 0; u < kUnits; ++u) {
        const std::string dir = numbered("dir%02d", u % kDirectories), unit = numbered("unit%04d", u);
        for (const char* ext : {".pas", ".dfm"})
            write(hostFiles, root + "/big/" + dir + "/" + unit + ext, "unit " + unit + ";\n");
        project += ",\r\n  " + dos::upper(unit) + " in '" + dos::upper(dir) + "\\" + dos::upper(unit) + ".PAS' {Form"
                   + std::to_string(u) + "}";
    }
    write(hostFiles, root + "/big/big.dpr", project + ";\r\n\r\nbegin\r\n  Application.Run;\r\nend.\r\n");
    return hostFiles;
}

// The project of the complete list.
std::vector<std::string> writeFullProject(const std::string& root)
{
    std::vector<std::string> hostFiles;
    std::string project = "program Full;\r\n\r\n{$I common.inc}\r\n\r\nuses\r\n  Forms";
    std::string searchPath;
    for (int d = 0; d < kLibraryDirectories; ++d) searchPath += numbered("lib%d;", d);
    for (int u = 0; u < kUnits; ++u) {
        const bool library = u % (kUnits / kUnitsBySearchPath) == 0;
        const std::string dir = library ? numbered("lib%d", u / (kUnits / kUnitsBySearchPath) % kLibraryDirectories)
                                        : numbered("dir%02d", u % (kDirectories - kLibraryDirectories));
        const std::string unit = numbered("unit%04d", u), base = root + "/full/" + dir + "/" + unit;
        write(hostFiles, base + ".pas", unitText(u));
        write(hostFiles, base + ".dfm", "object Form: TForm\r\nend\r\n");
        write(hostFiles, base + ".inc", "{ the unit's own settings }\r\n{$DEFINE " + unit + "}\r\n");
        if (library) continue;
        project += ",\r\n  " + numbered("Unit%04d", u) + " in '" + dir + "\\" + unit + ".pas' {Form" + std::to_string(u)
                   + "}";
    }
    write(hostFiles, root + "/full/common.inc", "{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}\r\n");
    write(hostFiles, root + "/full/full.dproj",
          "<Project><PropertyGroup><DCC_UnitSearchPath>" + searchPath
              + "$(DCC_UnitSearchPath)</DCC_UnitSearchPath></PropertyGroup></Project>\r\n");
    write(hostFiles, root + "/full/full.dpr",
          project + ";\r\n\r\n{$R *.res}\r\n\r\nbegin\r\n  Application.Run;\r\nend.\r\n");
    return hostFiles;
}

// The Lazarus project and its package.
std::vector<std::string> writePackageProject(const std::string& root)
{
    std::vector<std::string> hostFiles;
    std::string searchPath, packagePath, packageFiles, projectUnits,
        program = "program Laz;\r\n\r\n{$I common.inc}\r\n\r\nuses\r\n  Forms";
    for (int d = 0; d < kDirectories - kLibraryDirectories; ++d) searchPath += numbered("dir%02d;", d);
    for (int d = 0; d < kPackageDirectories; ++d) packagePath += numbered("pkg%d;", d);
    for (int u = 0; u < kUnits; ++u) {
        const bool packaged = u >= kUnits - kPackageUnits;
        const std::string unit = numbered("unit%04d", u);
        const std::string dir = packaged ? numbered("pkg%d", u % kPackageDirectories)
                                         : numbered("dir%02d", u % (kDirectories - kLibraryDirectories));
        const std::string base = root + "/laz/" + (packaged ? "bigpkg/" : "app/") + dir + "/" + unit;
        write(hostFiles, base + ".pas", packaged ? unitText(u, kUnits - kPackageUnits, kPackageUnits) : unitText(u));
        write(hostFiles, base + ".dfm", "object Form: TForm\r\nend\r\n");
        write(hostFiles, base + ".inc", "{ the unit's own settings }\r\n{$DEFINE " + unit + "}\r\n");
        const std::string file = "<Filename Value=\"" + dir + "/" + unit + ".pas\"/>";
        if (packaged) packageFiles += "      <Item>" + file + "</Item>\r\n";
        else if (u % 3 != 0) projectUnits += "      <Unit>" + file + "<IsPartOfProject Value=\"True\"/></Unit>\r\n";
        if (!packaged && u % 100 == 0) program += ",\r\n  " + numbered("Unit%04d", u);
    }
    for (const char* dir : {"/laz/app/common.inc", "/laz/bigpkg/common.inc"})
        write(hostFiles, root + dir, "{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}\r\n");
    write(hostFiles, root + "/laz/bigpkg/bigpkg.lpk",
          "<?xml version=\"1.0\"?>\r\n<CONFIG>\r\n  <Package Version=\"5\">\r\n    <Name Value=\"bigpkg\"/>\r\n"
          "    <CompilerOptions><SearchPaths><OtherUnitFiles Value=\"" + packagePath
              + "\"/></SearchPaths></CompilerOptions>\r\n    <Files>\r\n" + packageFiles
              + "    </Files>\r\n  </Package>\r\n</CONFIG>\r\n");
    write(hostFiles, root + "/laz/app/laz.lpi",
          "<?xml version=\"1.0\"?>\r\n<CONFIG>\r\n  <ProjectOptions>\r\n    <RequiredPackages>\r\n"
          "      <Item><PackageName Value=\"bigpkg\"/><DefaultFilename Value=\"../bigpkg/bigpkg.lpk\"/></Item>\r\n"
          "    </RequiredPackages>\r\n    <Units>\r\n      <Unit><Filename Value=\"laz.lpr\"/>"
          "<IsPartOfProject Value=\"True\"/></Unit>\r\n" + projectUnits + "    </Units>\r\n  </ProjectOptions>\r\n"
          "  <CompilerOptions><SearchPaths><OtherUnitFiles Value=\"" + searchPath
              + "\"/></SearchPaths></CompilerOptions>\r\n</CONFIG>\r\n");
    write(hostFiles, root + "/laz/app/laz.lpr", program + ";\r\n\r\nbegin\r\n  Application.Run;\r\nend.\r\n");
    return hostFiles;
}

double statAll(const std::vector<std::string>& hostFiles, std::int64_t& total)
{
    return best([&] {
        total = 0;
        struct stat st {};
        for (const auto& f : hostFiles)
            if (::stat(f.c_str(), &st) == 0) total += st.st_size;
    });
}

struct Built {
    std::size_t listed = 0;
    std::int64_t total = 0;
    double build = 0, totals = 0, firstBuild = 0, firstTotals = 0;
};

// New Backup's work on a list: the scan, the masks and the byte total.
template <typename ScanFn>
Built buildList(ScanFn scan)
{
    const ExclusionMasks masks = {".bak", "", ".~pa", "", ""};
    Built b;
    SortedStringList list;
    b.build = best([&] {
        list.clear();
        const ScanTarget target{[&](const std::string& e) { list.add(e); },
                                [](const MissingFile& m) { std::fprintf(stderr, "%s\n", MissingText(m).c_str()); }};
        scan(target);
        RemoveExcluded(list, masks);
        b.listed = list.size();
    }, &b.firstBuild);
    b.totals = best([&] { b.total = TotalSizeByName(list.items()); }, &b.firstTotals);
    return b;
}

void report(const char* what, const Built& b, double stats, const char* target)
{
    const double scan = b.build + b.totals, first = b.firstBuild + b.firstTotals;
    std::printf("%s: %.1f ms (scan %.1f, totals %.1f)   stat of every file: %.1f ms   ratio %.2f (target <= %s)\n",
                what, scan, b.build, b.totals, stats, scan / stats, target);
    std::printf("the first build, listings read afresh: %.1f ms, ratio %.2f\n", first, first / stats);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string root = workDirectory("scan");
    const std::vector<std::string> plainFiles = writePlainProject(root);
    const std::vector<std::string> fullFiles = writeFullProject(root);
    const std::vector<std::string> packageFiles = writePackageProject(root);
    ::setenv("PELBURY_DRIVES", ("B=" + root).c_str(), 1);
    dos::reloadDrives();

    const Built plain = buildList(
        [](const ScanTarget& target) { ScanProject("B:\\BIG\\BIG.DPR", true, "B:\\BIG\\BIG.DPR", target); });
    std::int64_t plainStat = 0;
    const double plainStats = statAll(plainFiles, plainStat);
    const Built full = buildList(
        [](const ScanTarget& target) { ScanComplete("B:\\FULL\\FULL.DPR", "B:\\FULL\\FULL.DPR", target); });
    std::int64_t fullStat = 0;
    const double fullStats = statAll(fullFiles, fullStat);
    const Built lazarus = buildList(
        [](const ScanTarget& target) { ScanComplete("B:\\LAZ\\APP\\LAZ.LPR", "B:\\LAZ\\APP\\LAZ.LPR", target); });
    std::int64_t lazarusStat = 0;
    const double lazarusStats = statAll(packageFiles, lazarusStat);

    QApplication app(argc, argv);
    std::vector<std::string> entries;
    entries.reserve(kListEntries);
    for (int i = 0; i < kListEntries; ++i)
        entries.push_back("C:\\PROJ\\DIR" + std::to_string((i * 7919) % 97) + "\\UNIT" + std::to_string(i) + ".PAS");
    double insert = 0;
    {
        TListBox box;
        box.resize(429, 197);
        box.show();
        const auto start = std::chrono::steady_clock::now();
        for (const auto& e : entries) box.add(e);
        QApplication::processEvents();
        insert = millisSince(start);
    }
    std::filesystem::remove_all(root);

    std::printf("project of %d units (%zu entries, %lld bytes; stat sees %lld)\n", kUnits, plain.listed,
                static_cast<long long>(plain.total), static_cast<long long>(plainStat));
    report("build the list", plain, plainStats, "2.00");
    std::printf("its complete list, %d units with include files (%zu entries, %lld bytes; stat sees %lld)\n", kUnits,
                full.listed, static_cast<long long>(full.total), static_cast<long long>(fullStat));
    report("build the complete list", full, fullStats, "3.00");
    std::printf("the same as a Lazarus project requiring a package of %d units (%zu entries, %lld bytes; stat sees %lld)\n",
                kPackageUnits, lazarus.listed, static_cast<long long>(lazarus.total),
                static_cast<long long>(lazarusStat));
    report("build its complete list", lazarus, lazarusStats, "3.00");
    std::printf("insert %d entries into lstFiles: %.1f ms (target < 1000 ms)\n", kListEntries, insert);
    return 0;
}
