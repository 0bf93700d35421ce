// A backup list of 25,000, 50,000 and 100,000 entries through New Backup (the
// project scan with its exclusion pass and totals), Save, Open, the copy run
// and ZIP packaging, each against a named peer in the same run on the same
// files:
//   scan      pelbury list PROJECT --totals         find -printf %s   (lists and stats every file)
//   save      Save of the window's list             cat > file        (writes the same bytes)
//   open      pelbury show SET                      wc -l             (reads them)
//   copy run  pelbury backup SET --to DIR --yes     xargs cp -t       (copies the same files into one directory)
//   packaging pelbury backup SET --to DIR --zip     zip -j -6 -@      (packs the same files, -ei against zip -6)
// Every side is a whole process, and its peak the whole process's (wait4:
// the largest of it and of the children it waited for, such as the
// archiver). Save, which only the window does, runs in a child of this
// process holding the list as the window does, timed from the list loaded;
// its peak counts that list, and this process's size, which is small (every
// peer's peak counts that too). Prints the ratios, then how each operation
// grows with the list (the factor from one size to the next, 2.0 being
// linear). Each figure is the median of ROUNDS paired rounds (the peak their
// largest).
//   bench_load_list [WORK_DIR [ROUNDS]]   (default: a new directory below /tmp, 3)
#include "core/project/BackupList.h"
#include "core/project/BackupSet.h"
#include "platform/dos/dos.h"
#include "bench/support/peer.h"
#include "bench/support/programs.h"
#include "bench/support/work_directory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "bench_load_list: %s\n", what.c_str());
    std::exit(1);
}

// Runs `op` in a child, after `prepare` has built what the operation starts
// from (the list the window holds): the time of `op`, and the child's whole
// peak.
PeerRun inChild(const std::function<void()>& prepare, const std::function<void()>& op)
{
    int fds[2];
    if (::pipe(fds) != 0) die("pipe");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        prepare();
        const auto t0 = Clock::now();
        try {
            op();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_load_list: %s\n", e.what());
            ::_exit(1);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (::write(fds[1], &seconds, sizeof seconds) != sizeof seconds) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    PeerRun r;
    const bool got = ::read(fds[0], &r.seconds, sizeof r.seconds) == sizeof r.seconds;
    ::close(fds[0]);
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) die("our side failed");
    r.peakKiB = usage.ru_maxrss;
    return r;
}

void write(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A project of `count` entries: count/2 units, each with its form, in
// directories of 1,000 files, named by the project file; one line a unit.
// The DOS paths of its files, as the scan makes them.
std::vector<std::string> projectEntries(std::size_t count)
{
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < count / 2; ++i)
        for (const char* ext : {".PAS", ".DFM"})
            entries.push_back("C:\\PROJ\\U" + std::to_string(i / 500) + "\\UNIT" + std::to_string(i) + ext);
    return entries;
}

void makeProject(const fs::path& root, const fs::path& c, std::size_t count)
{
    std::string dpr = "program Load;\r\n\r\nuses\r\n  Forms";
    const std::string body(180, 'x');
    std::ofstream lines(root / "files.txt"), nuls(root / "files.nul");
    for (std::size_t i = 0; i < count / 2; ++i) {
        const std::string dir = "U" + std::to_string(i / 500);
        const std::string unit = "UNIT" + std::to_string(i);
        if (i % 500 == 0) fs::create_directories(c / "PROJ" / dir);
        for (const char* ext : {".PAS", ".DFM"}) {
            const fs::path file = c / "PROJ" / dir / (unit + ext);
            write(file, unit + body);
            lines << file.string() << '\n';
            nuls << file.string() << '\0';
        }
        dpr += ",\r\n  " + unit + " in '" + dir + "\\" + unit + ".PAS' {Form" + std::to_string(i) + "}";
    }
    dpr += ";\r\n\r\n{$R *.RES}\r\n\r\nbegin\r\n  Application.Run;\r\nend.\r\n";
    write(c / "PROJ" / "LOAD.DPR", dpr);
}

const char* const kOps[] = {"scan", "save", "open", "copy run", "packaging"};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path work = argc > 1 && *argv[1] ? fs::path(argv[1]) : workDirectory("load");
    const fs::path built = builtPrograms(argv[0], {"pelbury", "PKZ.BAT", "PKZIP.EXE"});
    // A copy of their own beside the files, so that staging happens there.
    const fs::path prog = work / "prog";
    fs::create_directories(prog);
    for (const char* p : {"pelbury", "PKZ.BAT", "PKZIP.EXE"})
        fs::copy_file(built / p, prog / p, fs::copy_options::overwrite_existing);
    const std::string pelbury = (prog / "pelbury").string();
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);

    const std::size_t sizes[] = {25000, 50000, 100000};
    std::map<std::size_t, std::vector<std::pair<Timings, Timings>>> results;
    const fs::path log = work / "log";
    for (const std::size_t n : sizes) {
        const fs::path root = work / std::to_string(n);
        const fs::path c = root / "c";
        fs::remove_all(root);
        for (const char* d : {"SETS", "DEST", "PEER", "OUT"}) fs::create_directories(c / d);
        ::setenv("PELBURY_DRIVES", ("C=" + c.string()).c_str(), 1);
        dos::reloadDrives();
        inChildProcess([&] { makeProject(root, c, n); });
        const std::string set = "C:\\SETS\\LOAD.DBB";
        const auto fresh = [&c](const char* dir) {
            return [&c, dir] {
                fs::remove_all(c / dir);
                fs::create_directories(c / dir);
            };
        };
        const auto compare = [&](Side ours, Side peer) {
            auto t = pairedRounds({std::move(ours), std::move(peer)}, rounds, log.string());
            results[n].push_back({t[0], t[1]});
        };
        const auto toNull = [](std::vector<std::string> args, std::string input = {}) {
            return Command {{std::move(args)}, {}, std::move(input), "/dev/null"};
        };

        // New Backup: the scan, the exclusion pass and the totals.
        compare({"pelbury", toNull({pelbury, "list", "C:\\PROJ\\LOAD.DPR", "--totals"})},
                {"find", toNull({"find", (c / "PROJ").string(), "-type", "f", "-printf", "%s\n"})});
        compare({"pelbury", {{}}, {},
                 [&] {
                     SortedStringList list;
                     return inChild(
                         [&] {
                             for (const auto& e : projectEntries(n)) list.add(e);
                         },
                         [&] {
                             if (WriteBackupSet(set, "Load", "C:\\PROJ\\LOAD.DPR", "01/01/2026 00:00:00", list) != dos::Ok)
                                 die("save failed");
                         });
                 }},
                {"cat", {{{"cat"}}, {}, (c / "SETS" / "LOAD.DBB").string(), (c / "OUT" / "COPY.DBB").string()}});
        compare({"pelbury", toNull({pelbury, "show", set})}, {"wc", toNull({"wc", "-l", (c / "SETS" / "LOAD.DBB").string()})});
        compare({"pelbury", toNull({pelbury, "backup", set, "--to", "C:\\DEST", "--yes", "--quiet"}), fresh("DEST")},
                {"xargs cp", toNull({"xargs", "-0", "cp", "-t", (c / "PEER").string()}, (root / "files.nul").string()),
                 fresh("PEER")});
        compare({"pelbury", toNull({pelbury, "backup", set, "--to", "C:\\OUT", "--zip", "--yes", "--quiet"}),
                 [&c] { fs::remove(c / "OUT" / "LOAD.ZIP"); }},
                {"zip", toNull({"zip", "-q", "-j", "-6", (c / "OUT" / "PEER.ZIP").string(), "-@"}, (root / "files.txt").string()),
                 [&c] { fs::remove(c / "OUT" / "PEER.ZIP"); }});
        if (fs::file_size(c / "OUT" / "LOAD.ZIP") == 0 || fs::file_size(c / "DEST" / ("UNIT" + std::to_string(n / 2 - 1) + ".DFM")) == 0)
            die("the copy run or the archive is missing");
        fs::remove_all(root);
    }

    rusage self {};
    ::getrusage(RUSAGE_SELF, &self);
    std::printf("Backup list load, %zu to %zu entries (median of %d paired rounds in s; whole-process peaks in MB,\n"
                "each at least the %.1f MB of this process, which started them)\n\n",
                sizes[0], sizes[2], rounds, double(self.ru_maxrss) / 1024.0);
    std::printf("%-10s %8s %-17s %9s %9s %7s %9s %9s\n", "operation", "entries", "peer", "ours s", "peer s", "ratio",
                "ours MB", "peer MB");
    const char* const peers[] = {"find -printf %s", "cat > file", "wc -l", "xargs cp -t", "zip -j -6 -@"};
    for (const std::size_t n : sizes)
        for (std::size_t i = 0; i < std::size(kOps); ++i) {
            const auto& [o, p] = results[n][i];
            std::printf("%-10s %8zu %-17s %9.3f %9.3f %7.2f %9.1f %9.1f\n", kOps[i], n, peers[i], o.median(),
                        p.median(), pairedRatio(o, p), double(o.peakKiB) / 1024, double(p.peakKiB) / 1024);
        }
    std::printf("\nGrowth with the list (factor from one size to the double; 2.0 is linear)\n");
    std::printf("%-10s %14s %14s %14s %14s\n", "operation", "time 25k->50k", "time 50k->100k", "mem 25k->50k",
                "mem 50k->100k");
    for (std::size_t i = 0; i < std::size(kOps); ++i) {
        const Timings& a = results[sizes[0]][i].first;
        const Timings& b = results[sizes[1]][i].first;
        const Timings& d = results[sizes[2]][i].first;
        const auto mb = [](const Timings& t) { return double(t.peakKiB) / 1024; };
        std::printf("%-10s %14.2f %14.2f %14.2f %14.2f\n", kOps[i], b.median() / a.median(), d.median() / b.median(),
                    mb(b) / mb(a), mb(d) / mb(b));
    }
    if (argc <= 1 || !*argv[1]) fs::remove_all(work);
    return 0;
}
