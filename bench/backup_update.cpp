// A daily copy run into the same directory: pelbury backup --update against
// rsync -a over the same tree, whole processes, each started afresh:
//   unchanged     a second run over a backup of 40,000 files that is up to date
//   100 changed   the same after 100 of the files were rewritten
// Both sides were brought up to date once before timing. Each round runs both
// in turn (the order alternating), with the files in the page cache; for
// "100 changed" each round first rewrites the same 100 files, which both sides
// then copy. Prints the best time of each, their ratio, and in brackets the
// median of the rounds' paired ratios.
//   bench_backup_update [ROUNDS]   (default 9)
#include "bench/support/peer.h"
#include "bench/support/programs.h"
#include "bench/support/source_text.h"
#include "bench/support/work_directory.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 40000, kChanged = 100;

// C:\BIG.DBB listing `files` files of 1-4 KB in C:\BIG; their host paths.
std::vector<fs::path> makeSet(const fs::path& c, std::mt19937& rng)
{
    fs::create_directories(c / "BIG");
    std::string dbb = "Set\r\nC:\\BIG.DPR\r\n01/01/2026 00:00:00\r\n";
    std::uniform_int_distribution<std::size_t> size(1000, 4000);
    std::vector<fs::path> hosts;
    for (int i = 0; i < kFiles; ++i) {
        const std::string file = "UNIT" + std::to_string(i) + ".PAS";
        writeSourceText(c / "BIG" / file, size(rng), rng);
        dbb += "C:\\BIG\\" + file + "\r\n";
        hosts.push_back(c / "BIG" / file);
    }
    std::ofstream(c / "BIG.DBB", std::ios::binary) << dbb;
    return hosts;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const fs::path prog = programDir(argv[0]);
    if (!fs::exists(prog / "pelbury")) {
        std::fprintf(stderr, "no pelbury in %s\n", prog.c_str());
        return 1;
    }
    const fs::path root = workDirectory("update"), c = root / "c", d = root / "d", log = root / "log";
    fs::create_directories(d / "OURS");
    fs::create_directories(d / "RSYNC");
    setenv("PELBURY_DRIVES", ("C=" + c.string() + ";D=" + d.string()).c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);

    std::mt19937 rng(11);
    const std::vector<fs::path> files = makeSet(c, rng);
    const std::vector<std::string> ours = {(prog / "pelbury").string(), "backup", "C:\\BIG.DBB", "--to", "D:\\OURS",
                                           "--update", "--quiet"};
    const std::vector<std::string> peer = {"rsync", "-a", (c / "BIG").string() + "/", (d / "RSYNC").string() + "/"};
    runPeer(ours, {}, log.string());
    runPeer(peer, {}, log.string());
    sync();

    // The same 100 files, spread over the list, with new bytes and times.
    const auto change = [&] {
        for (int i = 0; i < kChanged; ++i) writeSourceText(files[std::size_t(i) * (kFiles / kChanged)], 3000, rng);
        sync();
    };
    struct Case {
        const char* label;
        std::function<void()> before;   // untimed, once a round
    };
    const std::vector<Case> cases = {{"unchanged, 40,000", {}}, {"100 changed, 40,000", change}};

    std::printf("whole runs, best of %d; ours/peer as best/best and [median of paired rounds]\n\n", rounds);
    std::printf("%-22s %10s %10s  %-13s %s\n", "run", "pelbury", "peer", "ratio", "peer");
    for (const Case& k : cases) {
        double best[2] = {1e9, 1e9};
        std::vector<double> paired;
        for (int round = 0; round < rounds; ++round) {
            if (k.before) k.before();
            double t[2];
            for (int j = 0; j < 2; ++j) {
                const int i = (j + round) % 2;
                fs::remove(log);
                t[i] = runPeer(i == 0 ? ours : peer, {}, log.string()).seconds;
                best[i] = std::min(best[i], t[i]);
            }
            paired.push_back(t[0] / t[1]);
        }
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f [%.2f]", best[0] / best[1], median(paired));
        std::printf("%-22s %9.4fs %9.4fs  %-13s %s\n", k.label, best[0], best[1], ratio, "rsync -a");
        std::fflush(stdout);
    }
    fs::remove_all(root);
}
