// The whole ZIP run as a user starts it, `pelbury backup SET --to DIR --zip
// --yes` (the built program and its archiver, default option -ei: the list
// read, the files staged, packed, read back and checked), against Info-ZIP's
// `zip -6 -q -j` and 7-Zip's zip mode (`7zz a -tzip -mx=5 -mmt=on`) packing
// the same files, in the same run: 4,000 and 40,000 source files of 2-60 KB
// (sizes spread evenly on a log scale) and four files of 64 MB, on every
// processor this process may use and on two (as `taskset -c 0,1`).
//
// Each round runs the three in a rotating order, each into a fresh archive
// after a sync, with the files in the page cache. Prints the best time of
// each, our time over each peer's (best against best, and in brackets the
// median of the rounds' paired ratios, as other work on the machine slows
// single runs), our archive's size over each peer's, and the peak resident
// size of each (for us the larger of pelbury and the archiver). Our archive
// of every set is then checked by unzip -t, 7zz t and Python's zipfile,
// every member byte for byte against its source.
//   bench_backup_zip_run [ROUNDS]   (default 5)
// The programs come from $PELBURY_PROGRAM_DIR, else from the build tree's
// program directory beside this benchmark; they run from a copy of their
// own, so that staging happens beside the files.
#include "bench/support/peer.h"
#include "bench/support/programs.h"
#include "bench/support/source_text.h"
#include "bench/support/work_directory.h"
#include "platform/workers/workers.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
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

struct Set {
    std::string label, name;   // name: the directory below C:, the set file and the archive
    int files;
    std::size_t fixedSize;     // 0: 2-60 KB, evenly on a log scale
};

// The files, and a backup set listing them: C:\NAME.DBB, archive NAME.ZIP.
void makeSet(const fs::path& c, const Set& set, std::mt19937& rng)
{
    fs::create_directories(c / set.name);
    std::string dbb = "Set\r\nC:\\" + set.name + ".DPR\r\n01/01/2026 00:00:00\r\n";
    std::uniform_real_distribution<double> spread(0, 1);
    for (int i = 0; i < set.files; ++i) {
        const std::string file = "UNIT" + std::to_string(i) + ".PAS";
        const std::size_t size = set.fixedSize ? set.fixedSize : std::size_t(2000 * std::pow(30.0, spread(rng)));
        writeSourceText(c / set.name / file, size, rng);
        dbb += "C:\\" + set.name + "\\" + file + "\r\n";
    }
    std::ofstream(c / (set.name + ".DBB"), std::ios::binary) << dbb;
}

// Children started while it lives run on processors 0 and 1 only.
class TwoProcessors {
public:
    TwoProcessors()
    {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t two;
        CPU_ZERO(&two);
        CPU_SET(0, &two);
        CPU_SET(1, &two);
        if (sched_setaffinity(0, sizeof two, &two) != 0) {
            std::perror("sched_setaffinity 0,1");
            std::exit(1);
        }
    }
    ~TwoProcessors() { sched_setaffinity(0, sizeof saved_, &saved_); }
    TwoProcessors(const TwoProcessors&) = delete;
    TwoProcessors& operator=(const TwoProcessors&) = delete;

private:
    cpu_set_t saved_;
};

// Every member of the archive is the file of that name in `source`, and
// nothing else is in it.
constexpr const char* kSameFiles = R"(
import os, sys, zipfile
archive, source = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as z:
    names = z.namelist()
    if sorted(names) != sorted(os.listdir(source)) or len(set(names)) != len(names):
        sys.exit("the members are not the source files")
    for n in names:
        with open(os.path.join(source, n), "rb") as f:
            if z.read(n) != f.read():
                sys.exit("member " + n + " differs from its source")
)";

struct Tool {
    const char* name;
    fs::path archive;
    std::vector<std::string> args;
    fs::path cwd;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path built = programDir(argv[0]);
    for (const char* p : {"pelbury", "PKZ.BAT", "PKZIP.EXE"})
        if (!fs::exists(built / p)) {
            std::fprintf(stderr, "no %s in %s\n", p, built.c_str());
            return 1;
        }
    const fs::path root = workDirectory("zip-run");
    const fs::path prog = root / "prog", c = root / "c", d = root / "d", out = d / "out", log = root / "log";
    fs::create_directories(prog);
    for (const char* p : {"pelbury", "PKZ.BAT", "PKZIP.EXE"}) fs::copy_file(built / p, prog / p);
    fs::create_directories(out);
    fs::create_directories(root / "config");
    setenv("PELBURY_DRIVES", ("C=" + c.string() + ";D=" + d.string()).c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);

    const std::vector<Set> sets = {{"4,000 files of 2-60 KB", "SMALL", 4000, 0},
                                   {"40,000 files of 2-60 KB", "MANY", 40000, 0},
                                   {"4 files of 64 MB", "BIG", 4, 64u * 1000 * 1000}};
    // Made by a process of its own: a child's peak starts from the size of
    // the process that started it, which stays small.
    if (const pid_t maker = fork(); maker == 0) {
        std::mt19937 rng(42);
        for (const Set& s : sets) makeSet(c, s, rng);
        sync();
        _exit(0);
    } else if (int status = 0; maker < 0 || waitpid(maker, &status, 0) != maker || status != 0) {
        std::fprintf(stderr, "cannot make the files\n");
        return 1;
    }

    std::printf("pelbury backup SET --to DIR --zip --yes (-ei) against zip -6 -q -j and 7zz a -tzip -mx=5 -mmt=on\n");
    std::printf("best of %d; ours/peer as best/best and [median of paired rounds]; peak resident MB\n\n", rounds);
    std::printf("%-24s %-12s %8s %8s %8s  %-15s %-15s %8s %8s  %7s %7s %7s\n", "set", "processors", "pelbury", "zip -6",
                "7-Zip", "time / zip -6", "time / 7-Zip", "size/zip", "size/7z", "peak", "zip", "7-Zip");
    bool allGood = true;
    for (const bool two : {false, true}) {
        for (const Set& s : sets) {
            const fs::path files = c / s.name;
            std::vector<Tool> tools = {
                {"pelbury", out / (s.name + ".ZIP"),
                 {(prog / "pelbury").string(), "backup", (c / (s.name + ".DBB")).string(), "--to", out.string(),
                  "--zip", "--yes", "--quiet"},
                 root},
                {"zip", d / "zip.zip", {"zip", "-6", "-q", "-j", "-r", (d / "zip.zip").string(), "."}, files},
                {"7zz", d / "7z.zip",
                 {"7zz", "a", "-tzip", "-mx=5", "-mmt=on", "-bd", "-bso0", "-bsp0", (d / "7z.zip").string(), "*"},
                 files},
            };
            std::vector<double> best(tools.size(), 1e9), toZip, to7z;
            std::vector<long> peak(tools.size(), 0);
            {
                std::optional<TwoProcessors> pinned;
                if (two) pinned.emplace();
                for (int round = 0; round < rounds; ++round) {
                    std::vector<double> t(tools.size());
                    for (std::size_t k = 0; k < tools.size(); ++k) {
                        const std::size_t i = (k + std::size_t(round)) % tools.size();
                        fs::remove(tools[i].archive);
                        fs::remove(log);
                        sync();
                        const PeerRun r = runPeer(tools[i].args, tools[i].cwd.string(), log.string());
                        t[i] = r.seconds;
                        best[i] = std::min(best[i], r.seconds);
                        peak[i] = std::max(peak[i], r.peakKiB);
                    }
                    toZip.push_back(t[0] / t[1]);
                    to7z.push_back(t[0] / t[2]);
                }
            }
            const double size = double(fs::file_size(tools[0].archive));
            char cores[32];
            std::snprintf(cores, sizeof cores, "%s", two ? "2 (0,1)" : std::to_string(workers::usableProcessors()).c_str());
            char vsZip[32], vs7z[32];
            std::snprintf(vsZip, sizeof vsZip, "%.2f [%.2f]", best[0] / best[1], median(toZip));
            std::snprintf(vs7z, sizeof vs7z, "%.2f [%.2f]", best[0] / best[2], median(to7z));
            std::printf("%-24s %-12s %7.3fs %7.3fs %7.3fs  %-15s %-15s %8.4f %8.4f  %7.1f %7.1f %7.1f\n",
                        s.label.c_str(), cores, best[0], best[1], best[2], vsZip, vs7z,
                        size / double(fs::file_size(tools[1].archive)), size / double(fs::file_size(tools[2].archive)),
                        double(peak[0]) / 1024, double(peak[1]) / 1024, double(peak[2]) / 1024);
            std::fflush(stdout);

            // The archive itself: what every reader says of it.
            const std::string archive = tools[0].archive.string();
            const std::vector<std::vector<std::string>> checks = {
                {"unzip", "-tq", archive},
                {"7zz", "t", "-bso0", "-bsp0", archive},
                {"python3", "-c", kSameFiles, archive, files.string()}};
            for (const auto& check : checks) runPeer(check, {}, log.string());
            if (fs::exists(prog / "Temp") && !fs::is_empty(prog / "Temp")) {
                std::fprintf(stderr, "staging left behind in %s\n", (prog / "Temp").c_str());
                allGood = false;
            }
        }
    }
    std::printf("\nevery archive of ours passed unzip -t, 7zz t and zipfile, members byte-identical to their sources\n");
    fs::remove_all(root);
    return allGood ? 0 : 1;
}
