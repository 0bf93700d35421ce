// The copy run of Start Backup against /bin/cp copying the same files into one
// directory, in the same run: a generated project of 4,000 source files of
// 2-60 KB, and four files of 64 MB. The run's side is the whole run without
// its window: the free-space sum, then for each entry the destination name,
// the existing-file check and CopyFile. The page cache is warm (the sources
// are read once before timing); each side copies into an empty directory and
// dirty pages are synced between runs. Prints the best of seven and the
// ratio; the best of several, as other work on the machine slows single runs.
#include "bench/support/peer.h"
#include "bench/support/work_directory.h"
#include "core/backup/BackupRun.h"
#include "platform/dos/dos.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>


namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 7;

struct Set {
    const char* label;
    std::vector<std::string> entries;   // DOS paths, as the backup list holds them
    std::vector<fs::path> hosts;
};

// Text-like content, so nothing about it favours either side.
void writeFile(const fs::path& path, std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(' ' + (x >> 26));
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void warm(const Set& set)
{
    std::vector<char> buf(1 << 20);
    for (const auto& h : set.hosts) {
        std::ifstream in(h, std::ios::binary);
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size()))) {
        }
    }
}

double runCp(const Set& set, const fs::path& out)
{
    std::vector<std::string> args = {"/bin/cp"};
    for (const auto& h : set.hosts) args.push_back(h.string());
    args.push_back(out.string());
    return timePeer(std::move(args));
}

double runCopyRun(const Set& set, const std::string& outDir)
{
    const auto start = Clock::now();
    const std::int64_t total = TotalSizeByName(set.entries);
    if (backup::DriveFree(outDir[0]) < total) {
        std::fprintf(stderr, "not enough free space for the benchmark\n");
        std::exit(1);
    }
    const backup::CopyRunResult r = backup::RunCopy(set.entries, outDir, false, {});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (r.copied != set.entries.size()) {
        std::fprintf(stderr, "the copy run copied %zu of %zu files\n", r.copied, set.entries.size());
        std::exit(1);
    }
    return seconds;
}

void freshDir(const fs::path& p)
{
    fs::remove_all(p);
    fs::create_directory(p);
    sync();
}

} // namespace

int main()
{
    const fs::path root = workDirectory("run");
    setenv("PELBURY_DRIVES", ("C=" + root.string()).c_str(), 1);
    dos::reloadDrives();

    Set small{"4,000 files of 2-60 KB", {}, {}};
    fs::create_directories(root / "PROJ");
    for (int i = 0; i < 4000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "UNIT%04d.PAS", i);
        small.entries.push_back(std::string("C:\\PROJ\\") + name);
        small.hosts.push_back(root / "PROJ" / name);
        writeFile(small.hosts.back(), 2000 + (static_cast<std::size_t>(i) * 7919) % 58001, i);
    }
    Set big{"4 files of 64 MB", {}, {}};
    fs::create_directories(root / "BIG");
    for (int i = 0; i < 4; ++i) {
        const std::string name = "DATA" + std::to_string(i) + ".RES";
        big.entries.push_back("C:\\BIG\\" + name);
        big.hosts.push_back(root / "BIG" / name);
        writeFile(big.hosts.back(), 64u * 1000 * 1000, 100 + i);
    }
    sync();

    std::printf("%-24s %10s %14s %8s\n", "set", "cp (s)", "copy run (s)", "ratio");
    for (const Set* set : {&small, &big}) {
        warm(*set);
        double bestCp = 1e9, bestRun = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            // Alternate who goes first, so neither always meets a warmer cache.
            for (int side = 0; side < 2; ++side) {
                const bool cpTurn = (side == 0) == (round % 2 == 0);
                const fs::path out = root / (cpTurn ? "OUTCP" : "OUTRUN");
                freshDir(out);
                if (cpTurn) bestCp = std::min(bestCp, runCp(*set, out));
                else bestRun = std::min(bestRun, runCopyRun(*set, "C:\\OUTRUN"));
                for (const auto& h : set->hosts) {
                    const fs::path copy = out / dos::upper(h.filename().string());
                    if (fs::file_size(copy) != fs::file_size(h)) {
                        std::fprintf(stderr, "%s: copy of %s differs in size\n", cpTurn ? "cp" : "copy run",
                                     h.c_str());
                        fs::remove_all(root);
                        return 1;
                    }
                }
            }
        }
        std::printf("%-24s %10.3f %14.3f %7.2fx\n", set->label, bestCp, bestRun, bestRun / bestCp);
    }
    fs::remove_all(root);
    return 0;
}
