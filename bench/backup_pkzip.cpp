// The archiver that ZIP packaging runs, PKZIP.EXE, against Info-ZIP's zip on
// the same staged files in the same run: -ef against zip -6 and -ex against
// zip -9, on a generated project of 4,000 source files of 2-60 KB, on four
// files of 64 MB, and on already-compressed files (which should be stored at
// close to copy speed: against cp, and against cp into one file followed by
// sync, since the archiver flushes its archive to the disk before renaming
// it). Prints the best of three times and the archive sizes as ratios.
// PKZIP.EXE is taken from $PELBURY_PROGRAM_DIR, else from the build tree's
// program directory beside this benchmark.
#include "bench/support/peer.h"
#include "bench/support/source_text.h"
#include "bench/support/work_directory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void writeRandom(const fs::path& path, std::size_t size, std::mt19937& rng)
{
    std::vector<std::uint32_t> words(size / 4 + 1);
    for (auto& w : words) w = rng();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(words.data()), std::streamsize(size));
}

double run(const std::vector<std::string>& args, const fs::path& cwd)
{
    return runPeer(args, cwd.string(), "/dev/null").seconds;
}

fs::path archiverPath(const char* argv0)
{
    if (const char* dir = std::getenv("PELBURY_PROGRAM_DIR"); dir && *dir) return fs::path(dir) / "PKZIP.EXE";
    return fs::canonical(fs::path(argv0)).parent_path().parent_path() / "pelbury" / "PKZIP.EXE";
}

} // namespace

int main(int, char** argv)
{
    const fs::path pkzip = archiverPath(argv[0]);
    if (!fs::exists(pkzip)) {
        std::fprintf(stderr, "no archiver at %s\n", pkzip.c_str());
        return 1;
    }
    const fs::path root = workDirectory("zip");
    std::mt19937 rng(42);

    struct Set {
        const char* label;
        const char* dir;
    } sets[] = {{"4,000 files of 2-60 KB", "small"}, {"4 files of 64 MB", "big"}, {"40 compressed files of 1 MB", "res"}};
    fs::create_directories(root / "small");
    for (int i = 0; i < 4000; ++i)
        writeSourceText(root / "small" / ("UNIT" + std::to_string(i) + ".PAS"), 2000 + (std::size_t(i) * 7919) % 58001, rng);
    fs::create_directories(root / "big");
    for (int i = 0; i < 4; ++i) writeSourceText(root / "big" / ("DATA" + std::to_string(i) + ".DAT"), 64u * 1000 * 1000, rng);
    fs::create_directories(root / "res");
    for (int i = 0; i < 40; ++i) writeRandom(root / "res" / ("IMAGE" + std::to_string(i) + ".RES"), 1u << 20, rng);
    sync();

    struct Pair {
        const char* ours;
        const char* theirs;
    } pairs[] = {{"-ef", "-6"}, {"-ex", "-9"}};

    std::printf("%-28s %-12s %9s %9s %7s %12s %12s %7s\n", "set", "pair", "ours (s)", "zip (s)", "speedup",
                "ours (B)", "zip (B)", "size");
    for (const Set& set : sets) {
        const fs::path dir = root / set.dir;
        std::vector<double> ours;
        for (const Pair& p : pairs) {
            double bestOurs = 1e9, bestZip = 1e9;
            const fs::path oursZip = root / "ours.zip", theirsZip = root / "zip.zip";
            for (int round = 0; round < 3; ++round) {
                fs::remove(oursZip);
                fs::remove(theirsZip);
                bestOurs = std::min(bestOurs, run({pkzip.string(), p.ours, oursZip.string(), (dir / "*.*").string()}, dir));
                bestZip = std::min(bestZip, run({"zip", "-q", "-r", "-j", p.theirs, theirsZip.string(), "."}, dir));
            }
            const auto oursSize = fs::file_size(oursZip), zipSize = fs::file_size(theirsZip);
            std::printf("%-28s %-12s %9.3f %9.3f %6.2fx %12ju %12ju %6.3fx\n", set.label,
                        (std::string(p.ours) + "/zip " + p.theirs).c_str(), bestOurs, bestZip, bestZip / bestOurs,
                        std::uintmax_t(oursSize), std::uintmax_t(zipSize), double(oursSize) / double(zipSize));
            ours.push_back(bestOurs);
        }
        // Already-compressed files: stored, so the speed to compare with is a copy.
        if (std::string(set.dir) == "res") {
            const fs::path out = root / "copy";
            double copy = 1e9, copySync = 1e9;
            for (int round = 0; round < 3; ++round) {
                fs::remove_all(out);
                fs::create_directories(out);
                copy = std::min(copy, run({"sh", "-c", "cp ./* '" + out.string() + "/'"}, dir));
                fs::remove_all(out);
                fs::create_directories(out);
                copySync = std::min(copySync, run({"sh", "-c", "cat ./* > '" + out.string() + "/all' && sync '" + out.string() + "/all'"}, dir));
            }
            std::printf("%-28s %-12s %9s %9.3f (cp of the same files)\n", set.label, "cp", "", copy);
            std::printf("%-28s %-12s %9s %9.3f (the same files copied into one, then sync)\n", set.label, "cp + sync", "",
                        copySync);
            for (std::size_t i = 0; i < ours.size(); ++i)
                std::printf("%-28s %-12s %9.3f %6.2fx the time of cp, %.2fx the time of cp + sync\n", set.label,
                            pairs[i].ours, ours[i], ours[i] / copy, ours[i] / copySync);
        }
    }
    fs::remove_all(root);
    return 0;
}
