// Case-insensitive DOS path lookup against a plain stat() of the exact host name.
//
// A directory of 5,000 files with lower-case names; 10,000 DOS paths spelled in
// capitals, so every one misses the exact-name test and needs the cached listing.
// Measured with listings kept by change notification (local disks) and with
// listings checked by one stat per directory (network drives).
#include "bench/support/work_directory.h"
#include "platform/dos/dos.h"
#include "platform/dos/listing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kFiles = 5000;
// Twice kFiles, so each file is looked up exactly two times in a round.
constexpr int kPaths = 10000;
// Rounds per mode. The main loop runs twice this many, 7 for each way of keeping listings.
constexpr int kRounds = 7;

double millisSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    const std::string root = workDirectory("resolve");
    const std::string dir = root + "/proj";
    std::filesystem::create_directory(dir);
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "unit%04d.pas", i);
        names.emplace_back(name);
        std::ofstream(dir + "/" + name) << "x";
    }
    ::setenv("PELBURY_DRIVES", ("B=" + root).c_str(), 1);
    dos::reloadDrives();

    std::vector<int> order(kPaths);
    // Indices wrap at kFiles, so paths 0 and 5000 both name unit0000.pas.
    for (int i = 0; i < kPaths; ++i) order[i] = i % kFiles;
    // The fixed seed gives the same shuffled order on every run with the same library, so results
    // can be compared between runs.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<std::string> hostPaths, dosPaths;
    // Both vectors are filled in the same order, so entry i of one is the expected answer for
    // entry i of the other.
    for (const int i : order) {
        hostPaths.push_back(dir + "/" + names[i]);
        dosPaths.push_back("B:\\PROJ\\" + dos::upper(names[i]));
    }

    double bestStat = 1e300;
    double bestResolve[2] = {1e300, 1e300}, firstResolve[2] = {0, 0};
    // Counts failed stats and mismatched lookups over all rounds. Anything above zero makes the
    // exit status 1.
    std::size_t wrong = 0;
    // The stat side is timed in every round, so its best is taken from 14 runs, against 7 for each
    // lookup mode.
    for (int round = 0; round < 2 * kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        int found = 0;
        for (const auto& p : hostPaths) {
            struct stat st {};
            found += ::stat(p.c_str(), &st) == 0;
        }
        bestStat = std::min(bestStat, millisSince(start));
        if (found != kPaths) wrong += std::size_t(kPaths - found);

        // Integer division: rounds 0-6 give mode 0, rounds 7-13 give mode 1.
        const int mode = round / kRounds;   // 0: notification, 1: stamps
        // True at rounds 0 and 7 only. The later rounds of a mode reuse whatever the layer has
        // cached by then.
        if (round % kRounds == 0) {
            dos::reloadDrives();
            dos::detail::useChangeNotification(mode == 0);
        }
        start = std::chrono::steady_clock::now();
        // The comparison with the expected host path is inside the timed loop, so its cost counts
        // towards the lookup.
        for (std::size_t i = 0; i < dosPaths.size(); ++i)
            if (dos::toHost(dosPaths[i]) != hostPaths[i]) ++wrong;
        const double t = millisSince(start);
        // This first time also enters the minimum below, so the best can never exceed it.
        if (round % kRounds == 0) firstResolve[mode] = t;
        bestResolve[mode] = std::min(bestResolve[mode], t);
    }
    std::filesystem::remove_all(root);

    std::printf("dos_resolve: %d upper-case DOS paths (B:\\PROJ\\UNIT0001.PAS) into a directory of %d lower-case files\n",
                kPaths, kFiles);
    const auto line = [](const char* what, double ms, double first) {
        // Milliseconds for the whole batch become nanoseconds a path: 5 ms over 10,000 paths
        // prints as 500 ns.
        std::printf("  %-38s %8.2f ms  (%.0f ns a path", what, ms, ms * 1e6 / kPaths);
        // A zero leaves this part out, as for the stat line, which has no listings to read.
        if (first > 0) std::printf("; first run, listings read: %.2f ms", first);
        std::printf(")\n");
    };
    line("stat() of the exact host names", bestStat, 0);
    line("dos::toHost, local disk", bestResolve[0], firstResolve[0]);
    line("dos::toHost, stat per directory", bestResolve[1], firstResolve[1]);
    // The target is only printed. A higher ratio does not change the exit status.
    std::printf("  %-38s %8.2fx (target at most 1.5x)\n", "ratio toHost / stat, local disk", bestResolve[0] / bestStat);
    std::printf("  %-38s %8.2fx (one stat per directory level)\n", "ratio toHost / stat, network drives",
                bestResolve[1] / bestStat);
    if (wrong) {
        std::printf("  WRONG RESULTS: %zu\n", wrong);
        return 1;
    }
    return 0;
}
