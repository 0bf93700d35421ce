// The copy run as a user starts it, a whole `pelbury backup SET --to DIR
// --yes --quiet` (the set read, the free-space sum, each file's destination
// name, the existing-file check and the copy), against `cp -r SRC/. DIR`
// copying the same files, in the same run: 4,000 and 40,000 source files of
// 2-60 KB (sizes spread evenly on a log scale) and four files of 64 MB.
// Each round runs both in turn (the order alternating) with the files in the
// page cache, each into an empty directory after a sync. Prints the median
// time of each, the median of the rounds' paired ratios and the whole-process
// peaks, on every processor this process may use, on two (as `taskset -c
// 0,1`) or on both as --cores chooses; every copy is then checked against its
// source.
//   bench_backup_copy_run [ROUNDS] [--cores=all|2|both]   (default 7, all)
#include "bench/support/peer.h"
#include "bench/support/programs.h"
#include "bench/support/source_text.h"
#include "bench/support/work_directory.h"

#include <unistd.h>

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
    const char* label;
    std::string name;   // C:\NAME holds the files, C:\NAME.DBB lists them
    int files;
    std::size_t smallest, largest;
};

bool sameBytes(const fs::path& a, const fs::path& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(x), {}) == std::string(std::istreambuf_iterator<char>(y), {});
}

} // namespace

int main(int argc, char** argv)
{
    const BenchOptions options = benchOptions(argc, argv, 7, "all");
    const fs::path prog = builtPrograms(argv[0], {"pelbury"});
    const fs::path root = workDirectory("copy-run"), c = root / "c", ours = c / "OURS", theirs = c / "CP",
                   log = root / "log";
    setenv("PELBURY_DRIVES", ("C=" + c.string()).c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);

    const std::vector<Set> sets = {{"4,000 files of 2-60 KB", "SMALL", 4000, 2000, 60000},
                                   {"40,000 files of 2-60 KB", "MANY", 40000, 2000, 60000},
                                   {"4 files of 64 MB", "BIG", 4, 64000000, 64000000}};
    inChildProcess([&] {
        std::mt19937 rng(42);
        for (const Set& s : sets) makeSourceSet(c, s.name, s.files, s.smallest, s.largest, rng);
    });
    sync();

    const auto fresh = [](const fs::path& dir) {
        return [dir] {
            fs::remove_all(dir);
            fs::create_directories(dir);
        };
    };
    std::printf("pelbury backup SET --to DIR --yes --quiet against cp -r SRC/. DIR; median of %d rounds,\n"
                "ours/cp as the median of paired rounds, whole-process peaks in MB\n\n", options.rounds);
    std::printf("%-24s %-5s %9s %9s %7s %7s %7s\n", "set", "cores", "pelbury", "cp", "ratio", "peak", "cp");
    for (const bool two : options.twoProcessors) {
        std::optional<TwoProcessors> pinned;
        if (two) pinned.emplace();
        const std::string cores = std::to_string(usableProcessorCount());
        for (const Set& s : sets) {
            const std::vector<Side> sides = {
                {"pelbury",
                 {{{(prog / "pelbury").string(), "backup", "C:\\" + s.name + ".DBB", "--to", "C:\\OURS", "--yes",
                    "--quiet"}}},
                 fresh(ours)},
                {"cp", {{{"cp", "-r", (c / s.name / ".").string(), theirs.string()}}}, fresh(theirs)}};
            const auto t = pairedRounds(sides, options.rounds, log.string());
            std::printf("%-24s %-5s %8.3fs %8.3fs %6.2fx %7.1f %7.1f\n", s.label, cores.c_str(), t[0].median(),
                        t[1].median(), pairedRatio(t[0], t[1]), double(t[0].peakKiB) / 1024,
                        double(t[1].peakKiB) / 1024);
            std::fflush(stdout);
            for (const auto& e : fs::directory_iterator(c / s.name))
                if (!sameBytes(e.path(), ours / e.path().filename()) || !sameBytes(e.path(), theirs / e.path().filename())) {
                    std::fprintf(stderr, "the copies of %s differ from it\n", e.path().c_str());
                    fs::remove_all(root);
                    return 1;
                }
        }
    }
    fs::remove_all(root);
    return 0;
}
