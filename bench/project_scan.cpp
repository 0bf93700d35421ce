// Building the backup list of a large project against stat() of every file
// the list names, once each.
//
// A generated project of 5,000 units over 20 directories, each unit with a
// form file (10,000 files, host names in lower case, named in capitals by the
// project file): scan, sorted insertion, exclusion masks and the byte total,
// as New Backup does them (the total as the status bar counts it). Then
// 50,000 entries inserted into the main window's list box, which must take
// under a second.
#include "app/BackupList.h"
#include "app/Frmmain.h"
#include "app/ProjectReader.h"
#include "components/Helpers.h"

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

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char tmpl[] = "/tmp/pelbury-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = tmpl;
    std::string project = "program Big;\r\n\r\nuses\r\n  Forms";
    std::vector<std::string> hostFiles;
    for (int u = 0; u < kUnits; ++u) {
        const int d = u % kDirectories;
        char dir[16], unit[16];
        std::snprintf(dir, sizeof dir, "dir%02d", d);
        std::snprintf(unit, sizeof unit, "unit%04d", u);
        std::filesystem::create_directories(root + "/big/" + dir);
        for (const char* ext : {".pas", ".dfm"}) {
            hostFiles.push_back(root + "/big/" + dir + "/" + unit + ext);
            std::ofstream(hostFiles.back()) << "unit " << unit << ";\n";
        }
        project += ",\r\n  " + dos::upper(unit) + " in '" + dos::upper(dir) + "\\" + dos::upper(unit) + ".PAS' {Form"
                   + std::to_string(u) + "}";
    }
    project += ";\r\n\r\nbegin\r\n  Application.Run;\r\nend.\r\n";
    std::ofstream(root + "/big/big.dpr") << project;
    hostFiles.push_back(root + "/big/big.dpr");
    ::setenv("PELBURY_DRIVES", ("B=" + root).c_str(), 1);
    dos::reloadDrives();

    const ExclusionMasks masks = {".bak", "", ".~pa", "", ""};
    std::size_t listed = 0;
    std::int64_t total = 0;
    SortedStringList list;
    double firstBuild = 0;
    const double build = best([&] {
        list.clear();
        const ScanTarget target{[&](const std::string& e) { list.add(e); },
                                [](const std::string& n) { std::fprintf(stderr, "missing %s\n", n.c_str()); }};
        ScanProject("B:\\BIG\\BIG.DPR", true, "B:\\BIG\\BIG.DPR", target);
        RemoveExcluded(list, masks);
        listed = list.size();
    }, &firstBuild);
    double firstTotals = 0;
    const double totals = best([&] { total = TotalSizeByName(list.items()); }, &firstTotals);
    const double scan = build + totals;
    std::int64_t statTotal = 0;
    const double stats = best([&] {
        statTotal = 0;
        struct stat st {};
        for (const auto& f : hostFiles)
            if (::stat(f.c_str(), &st) == 0) statTotal += st.st_size;
    });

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

    std::printf("project of %d units (%zu entries, %lld bytes; stat sees %lld)\n", kUnits, listed,
                static_cast<long long>(total), static_cast<long long>(statTotal));
    std::printf("build the list: %.1f ms (scan %.1f, totals %.1f)   stat of every file: %.1f ms   ratio %.2f "
                "(target <= 2.00)\n",
                scan, build, totals, stats, scan / stats);
    std::printf("the first build, listings read afresh: %.1f ms, ratio %.2f\n", firstBuild + firstTotals,
                (firstBuild + firstTotals) / stats);
    std::printf("insert %d entries into lstFiles: %.1f ms (target < 1000 ms)\n", kListEntries, insert);
    return 0;
}
