// Whole command-line runs, each process started afresh, against the program
// that does the same work on the same files, in the same run:
//   pelbury list PROJECT              find DIR -printf '%s\n'   (40,000 units of four lines, and of 2-60 KB)
//   pelbury list PROJECT --totals     the same find             (the units of four lines)
//   pelbury list PROJECT --complete   grep -rc uses DIR         (reads every unit, as the complete list does)
//   pelbury backup SET --to DIR       cp -t DIR FILES...        (40 and 1,000 files of 2-60 KB)
//   pelbury verify SET --against ZIP  unzip -tq ZIP             (4,000 files of 2-60 KB, archived by us)
//   pelbury --version                 /bin/true                 (what starting costs)
// Each round runs both in turn (the order alternating) with the files in the
// page cache, copies into empty directories, after a sync. Prints the median
// time of each and the median of the rounds' paired ratios, on every
// processor this process may use and on two (as `taskset -c 0,1`), or as
// --cores chooses.
//   bench_command_line [ROUNDS] [--cores=all|2|both]   (default 11, both)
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
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// C:\NAME\NAME.DPR naming `units` units UNITn.PAS beside it, each a line:
// source of 2-60 KB that uses three others besides the library's, or when
// `bare`, units of four lines.
void makeProject(const fs::path& c, const std::string& name, int units, bool bare, std::mt19937& rng)
{
    fs::create_directories(c / name);
    std::uniform_real_distribution<double> spread(0, 1);
    std::string dpr = "program " + name + ";\r\n\r\nuses\r\n  Forms";
    for (int i = 0; i < units; ++i) {
        const std::string unit = "UNIT" + std::to_string(i);
        dpr += ",\r\n  " + unit + " in '" + unit + ".PAS'";
        if (bare) {
            std::ofstream(c / name / (unit + ".PAS")) << "unit " << unit << ";\ninterface\nimplementation\nend.\n";
            continue;
        }
        std::vector<std::string> uses;
        for (int k = 0; k < 3; ++k) uses.push_back("UNIT" + std::to_string(rng() % unsigned(units)));
        writeSourceText(c / name / (unit + ".PAS"), std::size_t(2000 * std::pow(30.0, spread(rng))), rng, uses);
    }
    std::ofstream(c / name / (name + ".DPR"), std::ios::binary) << dpr << ";\r\n\r\nbegin\r\nend.\r\n";
}

} // namespace

int main(int argc, char** argv)
{
    const BenchOptions options = benchOptions(argc, argv, 11, "both");
    const fs::path prog = builtPrograms(argv[0], {"pelbury"});
    const fs::path root = workDirectory("command-line"), c = root / "c", d = root / "d", log = root / "log";
    fs::create_directories(d / "ARCHIVE");
    setenv("PELBURY_DRIVES", ("C=" + c.string() + ";D=" + d.string()).c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);

    inChildProcess([&] {
        std::mt19937 rng(7);
        makeProject(c, "BARE", 40000, true, rng);
        makeProject(c, "BIG", 40000, false, rng);
        for (const auto& [name, files] : {std::pair {"FEW", 40}, {"SOME", 1000}, {"MORE", 4000}})
            makeSourceSet(c, name, files, 2000, 60000, rng);
    });
    const auto hostsOf = [&](const char* name) {
        std::vector<std::string> hosts;
        for (const auto& e : fs::directory_iterator(c / name)) hosts.push_back(e.path().string());
        return hosts;
    };
    const auto few = hostsOf("FEW"), some = hostsOf("SOME");
    const std::string pelbury = (prog / "pelbury").string();
    runPeer({pelbury, "backup", "C:\\MORE.DBB", "--to", "D:\\ARCHIVE", "--zip", "--yes", "--quiet"}, {}, log.string());
    sync();

    const auto fresh = [&](const fs::path& dir) {
        return [dir] {
            fs::remove_all(dir);
            fs::create_directories(dir);
        };
    };
    const auto copyTo = [](const fs::path& dir, std::vector<std::string> files) {
        files.insert(files.begin(), {"cp", "-t", dir.string()});
        return Command {{files}};
    };
    const auto find = [&](const char* dir) { return Command {{{"find", (c / dir).string(), "-printf", "%s\\n"}}}; };
    const auto run = [](std::vector<std::string> args) { return Command {{std::move(args)}}; };
    struct Case {
        const char* label;
        Side ours, peer;
    };
    const std::vector<Case> cases = {
        {"list, 40,000 bare units", {"pelbury", run({pelbury, "list", "C:\\BARE\\BARE.DPR"})},
         {"find -printf", find("BARE")}},
        {"list --totals, 40,000 bare", {"pelbury", run({pelbury, "list", "C:\\BARE\\BARE.DPR", "--totals"})},
         {"find -printf", find("BARE")}},
        {"list, 40,000 of 2-60 KB", {"pelbury", run({pelbury, "list", "C:\\BIG\\BIG.DPR"})}, {"find -printf", find("BIG")}},
        {"list --complete, 40,000", {"pelbury", run({pelbury, "list", "C:\\BIG\\BIG.DPR", "--complete"})},
         {"grep -rc uses", run({"grep", "-rc", "uses", (c / "BIG").string()})}},
        {"backup, 40 files",
         {"pelbury", run({pelbury, "backup", "C:\\FEW.DBB", "--to", "D:\\OURS", "--quiet"}), fresh(d / "OURS")},
         {"cp", copyTo(d / "cp", few), fresh(d / "cp")}},
        {"backup, 1,000 files",
         {"pelbury", run({pelbury, "backup", "C:\\SOME.DBB", "--to", "D:\\OURS", "--quiet"}), fresh(d / "OURS")},
         {"cp", copyTo(d / "cp", some), fresh(d / "cp")}},
        {"verify --against ZIP, 4,000",
         {"pelbury", run({pelbury, "verify", "C:\\MORE.DBB", "--against", "D:\\ARCHIVE\\MORE.ZIP"})},
         {"unzip -tq", run({"unzip", "-tq", (d / "ARCHIVE" / "MORE.ZIP").string()})}},
        {"--version", {"pelbury", run({pelbury, "--version"})}, {"/bin/true", run({"/bin/true"})}},
    };

    std::printf("whole runs, median of %d rounds; ours/peer as the median of paired rounds; peaks in MB\n\n",
                options.rounds);
    std::printf("%-28s %-5s %9s %9s %7s %8s %8s  %s\n", "run", "cores", "pelbury", "peer", "ratio", "peak", "peer", "peer");
    for (const bool two : options.twoProcessors) {
        std::optional<TwoProcessors> pinned;
        if (two) pinned.emplace();
        const std::string cores = std::to_string(usableProcessorCount());
        for (const Case& k : cases) {
            const auto t = pairedRounds({k.ours, k.peer}, options.rounds, log.string());
            std::printf("%-28s %-5s %8.4fs %8.4fs %6.2fx %8.1f %8.1f  %s\n", k.label, cores.c_str(), t[0].median(),
                        t[1].median(), pairedRatio(t[0], t[1]), double(t[0].peakKiB) / 1024,
                        double(t[1].peakKiB) / 1024, k.peer.name.c_str());
            std::fflush(stdout);
        }
    }
    fs::remove_all(root);
    return 0;
}
