// CopyFile against /bin/cp on the same files in the same run: 4,000 small
// files (1-16 KiB) and four 64 MB files. Each side copies into an empty
// directory; dirty pages are synced between runs so neither pays for the
// other's write-back. Prints the best of seven runs of each and the ratio;
// the best of several, as other work on the machine slows single runs.
// Arguments change the counts, for profiling a smaller run:
//   bench_copy_files [SMALL_FILES [BIG_FILES [ROUNDS]]]
#include "bench/support/peer.h"
#include "bench/support/work_directory.h"
#include "core/helpers/Helpers.h"
#include "core/backup/CopyEngine.h"
#include "platform/dos/dos.h"
#include "platform/dos/listing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>


namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Set {
    const char* label;
    std::string dir;                  // name below the drive root
    std::vector<std::string> names;   // files in that directory
};

void writeFile(const fs::path& path, std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

double runCp(const fs::path& root, const Set& set, const fs::path& out)
{
    std::vector<std::string> args = {"/bin/cp"};
    for (const auto& n : set.names) args.push_back((root / set.dir / n).string());
    args.push_back(out.string());
    return timePeer(std::move(args));
}

double runCopyFile(const Set& set, const std::string& outDir)
{
    // The layer's cached listings learn of the set-up's deletions before the
    // clock starts, as cp, a fresh process, never hears of them.
    dos::detail::refresh();
    const auto start = Clock::now();
    for (const auto& n : set.names)
        CopyFile("C:\\" + set.dir + "\\" + n, "C:\\" + outDir + "\\" + n);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void freshDir(const fs::path& p)
{
    fs::remove_all(p);
    fs::create_directory(p);
    sync();
}

} // namespace

int main(int argc, char** argv)
{
    const int smallCount = argc > 1 ? std::atoi(argv[1]) : 4000;
    const int bigCount = argc > 2 ? std::atoi(argv[2]) : 4;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;

    const fs::path root = workDirectory("copy");
    setenv("PELBURY_DRIVES", ("C=" + root.string()).c_str(), 1);
    dos::reloadDrives();

    const std::string smallLabel = FormatNumber(smallCount, ",") + " files of 1-16 KiB";
    const std::string bigLabel = std::to_string(bigCount) + " files of 64 MB";
    Set small{smallLabel.c_str(), "SMALL", {}};
    fs::create_directory(root / small.dir);
    for (int i = 0; i < smallCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "F%04d.DAT", i);
        small.names.push_back(name);
        writeFile(root / small.dir / name, 1024 + (static_cast<std::size_t>(i) * 7919) % (15 * 1024 + 1), i);
    }
    Set big{bigLabel.c_str(), "BIG", {}};
    fs::create_directory(root / big.dir);
    for (int i = 0; i < bigCount; ++i) {
        const std::string name = "BIG" + std::to_string(i) + ".DAT";
        big.names.push_back(name);
        writeFile(root / big.dir / name, 64u * 1000 * 1000, 100 + i);
    }
    sync();

    std::printf("%-26s %12s %12s %8s\n", "set", "cp (s)", "CopyFile (s)", "ratio");
    for (const Set* set : {&small, &big}) {
        if (set->names.empty()) continue;
        double bestCp = 1e9, bestOurs = 1e9;
        for (int round = 0; round < rounds; ++round) {
            // Alternate who goes first, so neither always meets a warmer cache.
            for (int side = 0; side < 2; ++side) {
                const bool cpTurn = (side == 0) == (round % 2 == 0);
                const fs::path out = root / (cpTurn ? "OUTCP" : "OUTPB");
                freshDir(out);
                if (cpTurn)
                    bestCp = std::min(bestCp, runCp(root, *set, out));
                else
                    bestOurs = std::min(bestOurs, runCopyFile(*set, "OUTPB"));
                for (const auto& n : set->names)
                    if (fs::file_size(out / n) != fs::file_size(root / set->dir / n)) {
                        std::fprintf(stderr, "%s: copy of %s differs in size\n", cpTurn ? "cp" : "CopyFile", n.c_str());
                        fs::remove_all(root);
                        return 1;
                    }
            }
        }
        std::printf("%-26s %12.3f %12.3f %7.2fx\n", set->label, bestCp, bestOurs, bestOurs / bestCp);
    }
    fs::remove_all(root);
    return 0;
}
