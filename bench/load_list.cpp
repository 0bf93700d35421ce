// A backup list of 25,000, 50,000 and 100,000 entries through New Backup (the
// project scan with its exclusion pass and totals), Save, Open, the copy run
// and ZIP packaging (staging, then the archiver), each against a named peer in
// the same run on the same files:
//   scan      find -printf %s   (lists and stats every file of the project)
//   save      cat > file        (writes the same bytes)
//   open      wc -l             (reads them)
//   copy run  xargs cp -t       (copies the same files into one directory)
//   packaging zip -j -@         (packs the same files, -ei against zip -6)
// Each side runs in a process of its own, so that its time and its memory
// peak (getrusage) are its own: for our side the rise of the peak above the
// size the process had with the list loaded (for packaging, or the
// archiver's whole peak if that is larger), for the peer its whole peak. Prints the
// ratios, then how each operation grows with the list (the factor from one
// size to the next, 2.0 being linear).
// Each figure is the best time (and the largest peak) of ROUNDS runs.
//   bench_load_list [WORK_DIR [ROUNDS]]   (default: a new directory below /tmp, 3)
#include "core/project/BackupList.h"
#include "core/project/BackupSet.h"
#include "core/project/ProjectReader.h"
#include "core/backup/BackupRun.h"
#include "core/backup/Staging.h"
#include "core/helpers/Helpers.h"
#include "platform/dos/dos.h"
#include "bench/support/programs.h"
#include "bench/support/work_directory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Measure {
    double seconds = 0;
    double peakMB = 0;
};

long peakKiB(int who)
{
    rusage r{};
    ::getrusage(who, &r);
    return r.ru_maxrss;
}

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "bench_load_list: %s\n", what.c_str());
    std::exit(1);
}

// Runs `op` in a child, after `prepare` has built what the operation starts
// from (the list the window holds): its time and how far its peak (or that of
// a program it ran) rose above the child's size once prepared.
Measure ours(const std::function<void()>& prepare, const std::function<void()>& op)
{
    int fds[2];
    if (::pipe(fds) != 0) die("pipe");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        prepare();
        const long start = peakKiB(RUSAGE_SELF);
        const auto t0 = Clock::now();
        try {
            op();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_load_list: %s\n", e.what());
            ::_exit(1);
        }
        double out[2] = {std::chrono::duration<double>(Clock::now() - t0).count(),
                         double(std::max(peakKiB(RUSAGE_SELF) - start, peakKiB(RUSAGE_CHILDREN))) / 1024.0};
        if (::write(fds[1], out, sizeof out) != sizeof out) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    double in[2] = {0, 0};
    const bool got = ::read(fds[0], in, sizeof in) == sizeof in;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) die("our side failed");
    return {in[0], in[1]};
}

// Runs a peer program with stdin and stdout from/to the files given.
Measure peer(std::vector<std::string> args, const std::string& in = "/dev/null", const std::string& out = "/dev/null")
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) die("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    rusage r{};
    ::wait4(pid, &status, 0, &r);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die(args[0] + " failed");
    return {seconds, double(r.ru_maxrss) / 1024.0};
}

void write(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A project of `count` entries: count/2 units, each with its form, in
// directories of 1,000 files, named by the project file; one line a unit.
struct Project {
    std::vector<std::string> entries;   // DOS paths, as the scan makes them
    std::vector<std::string> hosts;     // the same files' host paths
};

Project projectFiles(const fs::path& c, std::size_t count)
{
    Project p;
    for (std::size_t i = 0; i < count / 2; ++i) {
        const std::string dir = "U" + std::to_string(i / 500);
        const std::string unit = "UNIT" + std::to_string(i);
        for (const char* ext : {".PAS", ".DFM"}) {
            p.entries.push_back("C:\\PROJ\\" + dir + "\\" + unit + ext);
            p.hosts.push_back((c / "PROJ" / dir / (unit + ext)).string());
        }
    }
    return p;
}

void makeProject(const fs::path& root, const fs::path& c, std::size_t count)
{
    std::string dpr = "program Load;\r\n\r\nuses\r\n  Forms,\r\n";
    const std::string body(180, 'x');
    for (std::size_t i = 0; i < count / 2; ++i) {
        const std::string dir = "U" + std::to_string(i / 500);
        const std::string unit = "UNIT" + std::to_string(i);
        if (i % 500 == 0) fs::create_directories(c / "PROJ" / dir);
        for (const char* ext : {".PAS", ".DFM"}) write(c / "PROJ" / dir / (unit + ext), unit + body);
        dpr += "  " + unit + " in '" + dir + "\\" + unit + ".PAS' {Form" + std::to_string(i) + "},\r\n";
    }
    dpr += "  Last in 'LAST.PAS';\r\n\r\n{$R *.RES}\r\n\r\nbegin\r\n  Application.Run;\r\nend.\r\n";
    write(c / "PROJ" / "LOAD.DPR", dpr);
    std::ofstream lines(root / "files.txt"), nuls(root / "files.nul");
    for (const auto& h : projectFiles(c, count).hosts) {
        lines << h << '\n';
        nuls << h << '\0';
    }
}

const char* const kOps[] = {"scan", "save", "open", "copy run", "packaging"};
const char* const kPeers[] = {"find -printf %s", "cat > file", "wc -l", "xargs cp -t", "zip -j -6 -@"};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path work = argc > 1 && *argv[1] ? fs::path(argv[1]) : workDirectory("load");
    const fs::path prog = programDir(argv[0]);
    if (!fs::exists(prog / "PKZIP.EXE")) die("no PKZIP.EXE in " + prog.string());

    const std::size_t sizes[] = {25000, 50000, 100000};
    std::map<std::size_t, std::vector<std::pair<Measure, Measure>>> results;
    for (const std::size_t n : sizes) {
        const fs::path root = work / std::to_string(n);
        const fs::path c = root / "c";
        fs::remove_all(root);
        for (const char* d : {"SETS", "DEST", "PEER", "TOOLS/temp", "OUT"}) fs::create_directories(c / d);
        for (const char* f : {"PKZ.BAT", "PKZIP.EXE"}) fs::copy_file(prog / f, c / "TOOLS" / f);
        ::setenv("PELBURY_DRIVES", ("C=" + c.string()).c_str(), 1);
        dos::reloadDrives();
        // Everything large is made in children, so that this process, which
        // starts the peers, stays small: a peer's peak counts the memory of
        // the process that started it.
        ours([] {}, [&] { makeProject(root, c, n); });
        Project project;
        SortedStringList list;
        const auto holdList = [&] {
            project = projectFiles(c, n);
            for (const auto& e : project.entries) list.add(e);
        };
        auto& row = results[n];
        // The best of `rounds` of each side, each from the same state.
        const auto best = [&](const std::function<void()>& reset, const std::function<Measure()>& side) {
            Measure m{1e300, 0};
            for (int r = 0; r < rounds; ++r) {
                reset();
                ::sync();
                const Measure x = side();
                if (x.seconds < m.seconds) m.seconds = x.seconds;
                m.peakMB = std::max(m.peakMB, x.peakMB);
            }
            return m;
        };
        const auto nothing = [] {};
        const auto fresh = [&](const char* dir) {
            return [&c, dir] {
                fs::remove_all(c / dir);
                fs::create_directories(c / dir);
            };
        };

        // New Backup: the scan, the exclusion pass and the totals.
        row.push_back({best(nothing, [&] {
                           return ours(nothing, [&] {
                               SortedStringList built;
                               ScanProject("C:\\PROJ\\LOAD.DPR", false, "",
                                           {[&](const std::string& e) { built.add(e); }, [](const MissingFile&) {}});
                               ExclusionMasks masks;
                               masks[0] = ".~pa";
                               masks[1] = ".dsk";
                               RemoveExcluded(built, masks);
                               std::int64_t total = 0;
                               for (std::size_t i = 0; i < built.size(); ++i)
                                   total += std::max<std::int64_t>(0, FileSizeByName(built.at(i)));
                               if (built.size() != n || total <= 0) die("the scan found " + std::to_string(built.size()));
                           });
                       }),
                       best(nothing, [&] { return peer({"find", (c / "PROJ").string(), "-type", "f", "-printf", "%s\n"}); })});

        row.push_back({best(nothing, [&] {
                           return ours(holdList, [&] {
                               if (WriteBackupSet("C:\\SETS\\LOAD.DBB", "Load", "C:\\PROJ\\LOAD.DPR", "today", list)
                                   != dos::Ok)
                                   die("save failed");
                           });
                       }),
                       best(nothing, [&] {
                           return peer({"cat"}, (c / "SETS" / "LOAD.DBB").string(), (c / "OUT" / "COPY.DBB").string());
                       })});

        row.push_back({best(nothing, [&] {
                           return ours(nothing, [&] {
                               SortedStringList opened;
                               ReadBackupSet("C:\\SETS\\LOAD.DBB",
                                             {[](const std::string&) {}, [](const std::string&) {},
                                              [](const std::string&) {}, [&] { opened.clear(); },
                                              [&](const std::string& e) { opened.add(e); }});
                               if (opened.size() != n) die("open read " + std::to_string(opened.size()));
                           });
                       }),
                       best(nothing, [&] { return peer({"wc", "-l", (c / "SETS" / "LOAD.DBB").string()}); })});

        row.push_back({best(fresh("DEST"), [&] {
                           return ours(holdList, [&] {
                               const auto result = backup::RunCopy(project.entries, "C:\\DEST", true, {});
                               if (result.copied != n) die("copied " + std::to_string(result.copied));
                           });
                       }),
                       best(fresh("PEER"), [&] {
                           return peer({"xargs", "-0", "cp", "-t", (c / "PEER").string()}, (root / "files.nul").string());
                       })});

        // ZIP packaging: staging, then the archiver through its batch file.
        row.push_back({best(nothing, [&] {
                           return ours(holdList, [&] {
                               const backup::StagingRun staging("C:\\TOOLS");
                               staging.stage(project.entries);
                               peer({(c / "TOOLS" / "PKZ.BAT").string(), "-m", "-ei", (c / "OUT" / "LOAD.ZIP").string(),
                                     dos::toHost(staging.pattern())});
                           });
                       }),
                       best([&] { fs::remove(c / "OUT" / "PEER.ZIP"); },
                            [&] {
                                return peer({"zip", "-q", "-j", "-6", (c / "OUT" / "PEER.ZIP").string(), "-@"},
                                            (root / "files.txt").string());
                            })});
        fs::remove_all(root);
    }

    std::printf("Backup list load, %zu to %zu entries (time in s, peak in MB; ours: rise above the process's\n"
                "size with the list loaded, the peer: its whole peak, at least the %.1f MB of the process that\n"
                "started it)\n\n",
                sizes[0], sizes[2], double(peakKiB(RUSAGE_SELF)) / 1024.0);
    std::printf("%-10s %8s %-17s %9s %9s %7s %9s %9s\n", "operation", "entries", "peer", "ours s", "peer s", "ratio",
                "ours MB", "peer MB");
    for (const std::size_t n : sizes)
        for (std::size_t i = 0; i < std::size(kOps); ++i) {
            const auto& [o, p] = results[n][i];
            std::printf("%-10s %8zu %-17s %9.3f %9.3f %7.2f %9.1f %9.1f\n", kOps[i], n, kPeers[i], o.seconds,
                        p.seconds, o.seconds / p.seconds, o.peakMB, p.peakMB);
        }
    std::printf("\nGrowth with the list (factor from one size to the double; 2.0 is linear)\n");
    std::printf("%-10s %14s %14s %14s %14s\n", "operation", "time 25k->50k", "time 50k->100k", "mem 25k->50k",
                "mem 50k->100k");
    for (std::size_t i = 0; i < std::size(kOps); ++i) {
        const Measure& a = results[sizes[0]][i].first;
        const Measure& b = results[sizes[1]][i].first;
        const Measure& d = results[sizes[2]][i].first;
        auto f = [](double x, double y) { return x > 0.05 ? y / x : 0.0; };
        std::printf("%-10s %14.2f %14.2f %14.2f %14.2f\n", kOps[i], b.seconds / a.seconds, d.seconds / b.seconds,
                    f(a.peakMB, b.peakMB), f(b.peakMB, d.peakMB));
    }
    if (argc <= 1 || !*argv[1]) fs::remove_all(work);
    return 0;
}
