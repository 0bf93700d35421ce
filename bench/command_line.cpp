// Whole command-line runs, each process started afresh, against the program
// that does the same work on the same files, in the same run:
//   pelbury list PROJECT            find DIR -printf '%s\n'   (a project of 40,000 units)
//   pelbury list PROJECT --totals   the same find
//   pelbury backup SET --to DIR     cp -t DIR FILES...        (40 and 1,000 files of 2-60 KB)
//   pelbury --version               /bin/true                 (what starting costs)
// Each round runs both in turn (the order alternating) with the files in the
// page cache, copies into empty directories after a sync. Prints the best
// time of each, their ratio, and in brackets the median of the rounds'
// paired ratios, as other work on the machine slows single runs.
//   bench_command_line [ROUNDS]   (default 11)
#include "bench/support/peer.h"
#include "bench/support/programs.h"
#include "bench/support/source_text.h"
#include "bench/support/work_directory.h"

#include <unistd.h>

#include <cmath>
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

// C:\NAME\NAME.DPR naming `units` units UNITn.PAS beside it, each a line.
void makeProject(const fs::path& c, const std::string& name, int units)
{
    fs::create_directories(c / name);
    std::string dpr = "program " + name + ";\r\n\r\nuses\r\n  Forms";
    for (int i = 0; i < units; ++i) {
        const std::string unit = "UNIT" + std::to_string(i);
        dpr += ",\r\n  " + unit + " in '" + unit + ".PAS'";
        std::ofstream(c / name / (unit + ".PAS")) << "unit " << unit << ";\ninterface\nimplementation\nend.\n";
    }
    std::ofstream(c / name / (name + ".DPR"), std::ios::binary) << dpr << ";\r\n\r\nbegin\r\nend.\r\n";
}

// C:\NAME.DBB listing `files` files of 2-60 KB in C:\NAME; their host paths.
std::vector<std::string> makeSet(const fs::path& c, const std::string& name, int files, std::mt19937& rng)
{
    fs::create_directories(c / name);
    std::string dbb = "Set\r\nC:\\" + name + ".DPR\r\n01/01/2026 00:00:00\r\n";
    std::uniform_real_distribution<double> spread(0, 1);
    std::vector<std::string> hosts;
    for (int i = 0; i < files; ++i) {
        const std::string file = "UNIT" + std::to_string(i) + ".PAS";
        writeSourceText(c / name / file, std::size_t(2000 * std::pow(30.0, spread(rng))), rng);
        dbb += "C:\\" + name + "\\" + file + "\r\n";
        hosts.push_back((c / name / file).string());
    }
    std::ofstream(c / (name + ".DBB"), std::ios::binary) << dbb;
    return hosts;
}

struct Side {
    std::vector<std::string> args;
    std::function<void()> before;   // run untimed before each run
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const fs::path prog = programDir(argv[0]);
    if (!fs::exists(prog / "pelbury")) {
        std::fprintf(stderr, "no pelbury in %s\n", prog.c_str());
        return 1;
    }
    const fs::path root = workDirectory("command-line"), c = root / "c", d = root / "d", log = root / "log";
    fs::create_directories(d);
    setenv("PELBURY_DRIVES", ("C=" + c.string() + ";D=" + d.string()).c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);

    std::mt19937 rng(7);
    makeProject(c, "BIG", 40000);
    const auto few = makeSet(c, "FEW", 40, rng), some = makeSet(c, "SOME", 1000, rng);
    sync();

    const std::string pelbury = (prog / "pelbury").string();
    const auto fresh = [&](const fs::path& dir) {
        return [dir] {
            fs::remove_all(dir);
            fs::create_directories(dir);
            sync();
        };
    };
    const auto copyTo = [](const fs::path& dir, std::vector<std::string> files) {
        files.insert(files.begin(), {"cp", "-t", dir.string()});
        return files;
    };
    const std::vector<std::string> find = {"find", (c / "BIG").string(), "-printf", "%s\\n"};
    struct Case {
        const char* label;
        Side ours, peer;
        const char* peerName;
    };
    const std::vector<Case> cases = {
        {"list, 40,000 units", {{pelbury, "list", "C:\\BIG\\BIG.DPR"}, {}}, {find, {}}, "find -printf"},
        {"list --totals, 40,000", {{pelbury, "list", "C:\\BIG\\BIG.DPR", "--totals"}, {}}, {find, {}}, "find -printf"},
        {"backup, 40 files", {{pelbury, "backup", "C:\\FEW.DBB", "--to", "D:\\OURS", "--quiet"}, fresh(d / "OURS")},
         {copyTo(d / "cp", few), fresh(d / "cp")}, "cp"},
        {"backup, 1,000 files", {{pelbury, "backup", "C:\\SOME.DBB", "--to", "D:\\OURS", "--quiet"}, fresh(d / "OURS")},
         {copyTo(d / "cp", some), fresh(d / "cp")}, "cp"},
        {"--version", {{pelbury, "--version"}, {}}, {{"/bin/true"}, {}}, "/bin/true"},
    };

    std::printf("whole runs, best of %d; ours/peer as best/best and [median of paired rounds]\n\n", rounds);
    std::printf("%-24s %10s %10s  %-13s %s\n", "run", "pelbury", "peer", "ratio", "peer");
    for (const Case& k : cases) {
        double ours = 1e9, peer = 1e9;
        std::vector<double> paired;
        for (int round = 0; round < rounds; ++round) {
            double t[2];
            for (int j = 0; j < 2; ++j) {
                const int i = (j + round) % 2;
                const Side& side = i == 0 ? k.ours : k.peer;
                if (side.before) side.before();
                fs::remove(log);
                t[i] = runPeer(side.args, {}, log.string()).seconds;
            }
            ours = std::min(ours, t[0]);
            peer = std::min(peer, t[1]);
            paired.push_back(t[0] / t[1]);
        }
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f [%.2f]", ours / peer, median(paired));
        std::printf("%-24s %9.4fs %9.4fs  %-13s %s\n", k.label, ours, peer, ratio, k.peerName);
        std::fflush(stdout);
    }
    fs::remove_all(root);
    return 0;
}
