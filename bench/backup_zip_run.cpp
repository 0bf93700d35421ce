// The whole ZIP run as a user starts it, `pelbury backup SET --to DIR --zip
// --yes` (the built program and its archiver, default option -ei: the list
// read, the files staged, packed, read back and checked), against three
// programs packing the same files, in the same run:
//   tar -cf - . | pigz -6          reads every file once, deflates on every core
//   zip -6 -q -j -r                Info-ZIP, one core
//   7zz a -tzip -mx=5 -mmt=on      7-Zip's zip mode, every core
// on 4,000 and 40,000 source files of 2-60 KB (sizes spread evenly on a log
// scale) and four files of 64 MB; with --large also 200,000 files of 2-60 KB
// and 200,000 of 1.5-8 KB (on every processor only: they take minutes). Each
// set runs on every processor this process may use and on two (as `taskset
// -c 0,1`), or as --cores chooses.
//
// Each round runs the four in a rotating order, each into a fresh archive
// after a sync, with the files in the page cache. Prints the median time of
// each, our time over each peer's as the median of the rounds' paired ratios,
// our archive's size over zip's and 7-Zip's, and the whole-process peak of
// each (ours: pelbury or the archiver it waited for; the pipeline: tar or
// pigz), then how the times grow from 40,000 to 200,000 files. Our archive
// of every set is then checked by unzip -t, 7zz t and Python's zipfile,
// every member byte for byte against its source.
//   bench_backup_zip_run [ROUNDS] [--cores=all|2|both] [--large] [--sets=SMALL,MANY,BIG,HUGE,TINY]
//   (5 rounds, both, the sets but the large ones)
// The programs come from $PELBURY_PROGRAM_DIR, else from the build tree's
// program directory beside this benchmark; they run from a copy of their
// own, so that staging happens beside the files.
#include "bench/support/peer.h"
#include "bench/support/programs.h"
#include "bench/support/source_text.h"
#include "bench/support/work_directory.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Set {
    std::string label, name;   // name: the directory below C:, the set file C:\NAME.DBB and the archive
    int files;
    std::size_t smallest, largest;   // sizes spread evenly on a log scale between them
    bool large;                      // only with --large, on every processor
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

} // namespace

int main(int argc, char** argv)
{
    const BenchOptions options = benchOptions(argc, argv, 5, "both");
    const fs::path built = builtPrograms(argv[0], {"pelbury", "PKZ.BAT", "PKZIP.EXE"});
    const fs::path root = workDirectory("zip-run");
    const fs::path prog = root / "prog", c = root / "c", d = root / "d", out = d / "out", log = root / "log";
    fs::create_directories(prog);
    for (const char* p : {"pelbury", "PKZ.BAT", "PKZIP.EXE"}) fs::copy_file(built / p, prog / p);
    fs::create_directories(out);
    fs::create_directories(root / "config");
    setenv("PELBURY_DRIVES", ("C=" + c.string() + ";D=" + d.string()).c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);

    std::vector<Set> sets;
    for (const Set& s : std::vector<Set>{{"4,000 files of 2-60 KB", "SMALL", 4000, 2000, 60000, false},
                                         {"40,000 files of 2-60 KB", "MANY", 40000, 2000, 60000, false},
                                         {"4 files of 64 MB", "BIG", 4, 64000000, 64000000, false},
                                         {"200,000 files of 2-60 KB", "HUGE", 200000, 2000, 60000, true},
                                         {"200,000 files of 1.5-8 KB", "TINY", 200000, 1500, 8000, true}})
        if (options.runs(s.name, s.large)) sets.push_back(s);
    inChildProcess([&] {
        std::mt19937 rng(42);
        for (const Set& s : sets) makeSourceSet(c, s.name, s.files, s.smallest, s.largest, rng);
    });
    sync();

    std::printf("pelbury backup SET --to DIR --zip --yes (-ei) against tar -cf - . | pigz -6, zip -6 -q -j and\n"
                "7zz a -tzip -mx=5 -mmt=on; median of %d rounds in s, ours/peer as the median of paired rounds,\n"
                "whole-process peaks in MB\n\n", options.rounds);
    std::printf("%-25s %-6s %8s %8s %8s %8s  %6s %6s %6s  %8s %8s  %6s %6s %6s %6s\n", "set", "cores", "pelbury",
                "tar|pigz", "zip -6", "7-Zip", "/pigz", "/zip", "/7z", "size/zip", "size/7z", "peak", "pigz", "zip",
                "7-Zip");
    std::map<std::string, std::pair<double, double>> medians;   // ours and tar|pigz's, on every processor
    bool allGood = true;
    for (const bool two : options.twoProcessors) {
        for (const Set& s : sets) {
            if (two && s.large) continue;
            const fs::path files = c / s.name;
            const fs::path ours = out / (s.name + ".ZIP"), zipped = d / "zip.zip", sevened = d / "7z.zip",
                           tarred = d / "pigz.tar.gz";
            const auto removing = [](fs::path p) { return [p] { fs::remove(p); }; };
            const std::vector<Side> sides = {
                {"pelbury",
                 {{{(prog / "pelbury").string(), "backup", (c / (s.name + ".DBB")).string(), "--to", out.string(),
                    "--zip", "--yes", "--quiet"}},
                  root.string()},
                 removing(ours)},
                {"tar|pigz", {{{"tar", "-cf", "-", "."}, {"pigz", "-6"}}, files.string(), {}, tarred.string()},
                 removing(tarred)},
                {"zip", {{{"zip", "-6", "-q", "-j", "-r", zipped.string(), "."}}, files.string()},
                 removing(zipped)},
                {"7zz",
                 {{{"7zz", "a", "-tzip", "-mx=5", "-mmt=on", "-bd", "-bso0", "-bsp0", sevened.string(), "*"}},
                  files.string()},
                 removing(sevened)},
            };
            std::vector<Timings> t;
            {
                std::optional<TwoProcessors> pinned;
                if (two) pinned.emplace();
                t = pairedRounds(sides, options.rounds, log.string());
            }
            if (!two) medians[s.name] = {t[0].median(), t[1].median()};
            const double size = double(fs::file_size(ours));
            const std::string cores = two ? "2" : std::to_string(usableProcessorCount());
            std::printf("%-25s %-6s %7.3fs %7.3fs %7.3fs %7.3fs  %5.2fx %5.2fx %5.2fx  %8.4f %8.4f  %6.1f %6.1f %6.1f %6.1f\n",
                        s.label.c_str(), cores.c_str(), t[0].median(), t[1].median(), t[2].median(), t[3].median(),
                        pairedRatio(t[0], t[1]), pairedRatio(t[0], t[2]), pairedRatio(t[0], t[3]),
                        size / double(fs::file_size(zipped)), size / double(fs::file_size(sevened)),
                        double(t[0].peakKiB) / 1024, double(t[1].peakKiB) / 1024, double(t[2].peakKiB) / 1024,
                        double(t[3].peakKiB) / 1024);
            std::fflush(stdout);

            // The archive itself: what every reader says of it.
            const std::vector<std::vector<std::string>> checks = {
                {"unzip", "-tq", ours.string()},
                {"7zz", "t", "-bso0", "-bsp0", ours.string()},
                {"python3", "-c", kSameFiles, ours.string(), files.string()}};
            for (const auto& check : checks) runPeer(check, {}, log.string());
            if (fs::exists(prog / "Temp") && !fs::is_empty(prog / "Temp")) {
                std::fprintf(stderr, "staging left behind in %s\n", (prog / "Temp").c_str());
                allGood = false;
            }
            for (const fs::path& p : {ours, zipped, sevened, tarred}) fs::remove(p);
        }
    }
    if (medians.count("HUGE") && medians.count("MANY"))
        std::printf("\n200,000 files of 2-60 KB against 40,000 (5x the files): pelbury %.2fx the time, tar|pigz %.2fx\n",
                    medians["HUGE"].first / medians["MANY"].first, medians["HUGE"].second / medians["MANY"].second);
    std::printf("\nevery archive of ours passed unzip -t, 7zz t and zipfile, members byte-identical to their sources\n");
    fs::remove_all(root);
    return allGood ? 0 : 1;
}
