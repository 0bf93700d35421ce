// Runs a program (ours or a peer: cp, zip, tar | pigz, ...) as a process of
// its own and returns how long it took and its peak. A program that cannot
// start or fails ends the benchmark: a ratio against a failed run would mean
// nothing.
#pragma once

#include "bench/support/programs.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct PeerRun {
    double seconds = 0;
    // The largest resident size of any of its processes, or of any child
    // they waited for: the whole process's peak, as wait4 reports it.
    long peakKiB = 0;
};

// One program, or a pipeline of them, each one's output the next one's input.
struct Command {
    Command(std::vector<std::vector<std::string>> stages, std::string cwd = {}, std::string input = {},
            std::string output = {})
        : stages(std::move(stages)), cwd(std::move(cwd)), input(std::move(input)), output(std::move(output))
    {
    }
    std::vector<std::vector<std::string>> stages;
    std::string cwd;      // where they run, when given
    std::string input;    // the first one's standard input, when given
    std::string output;   // the last one's standard output, when given (else the log's)
};

// Standard error, and output that goes nowhere else, are appended to `log`
// when given (shown when it fails).
inline PeerRun runCommand(const Command& command, const std::string& log = {})
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    int previous = -1;   // the read end of the pipe from the stage before
    for (std::size_t i = 0; i < command.stages.size(); ++i) {
        const bool last = i + 1 == command.stages.size();
        int pipeFds[2] = {-1, -1};
        if (!last && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!command.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.cwd.c_str());
        if (previous >= 0) posix_spawn_file_actions_adddup2(&actions, previous, 0);
        else if (!command.input.empty()) posix_spawn_file_actions_addopen(&actions, 0, command.input.c_str(), O_RDONLY, 0);
        if (!last) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        else if (!command.output.empty())
            posix_spawn_file_actions_addopen(&actions, 1, command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        else if (!log.empty()) posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (!log.empty()) posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        std::vector<std::string> args = command.stages[i];
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            std::perror(("cannot start " + args[0]).c_str());
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        pids.push_back(pid);
        if (previous >= 0) ::close(previous);
        if (!last) {
            ::close(pipeFds[1]);
            previous = pipeFds[0];
        }
    }
    PeerRun r;
    bool failed = false;
    for (const pid_t pid : pids) {
        int status = 0;
        rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        r.peakKiB = std::max(r.peakKiB, long(usage.ru_maxrss));
        failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed) {
        std::fprintf(stderr, "%s failed\n", command.stages.front().front().c_str());
        if (!log.empty() && std::system(("cat '" + log + "' >&2").c_str()) != 0) std::fprintf(stderr, "(no log)\n");
        std::exit(1);
    }
    return r;
}

inline PeerRun runPeer(std::vector<std::string> args, const std::string& cwd = {}, const std::string& log = {})
{
    return runCommand({{std::move(args)}, cwd}, log);
}

inline double timePeer(std::vector<std::string> args)
{
    return runPeer(std::move(args)).seconds;
}

// One side of a comparison: what it runs, and what is done untimed before
// each of its runs (an empty destination, say). A side that cannot be a
// program of its own (an operation of the window) runs `inProcess` instead,
// which times itself.
struct Side {
    Side(std::string name, Command command, std::function<void()> before = {}, std::function<PeerRun()> inProcess = {})
        : name(std::move(name)), command(std::move(command)), before(std::move(before)), inProcess(std::move(inProcess))
    {
    }
    std::string name;
    Command command;
    std::function<void()> before;
    std::function<PeerRun()> inProcess;
};

struct Timings {
    std::vector<double> seconds;   // one a round
    long peakKiB = 0;              // the largest of the rounds
    double median() const { return ::median(seconds); }
};

// Each round runs every side once, in an order that rotates from round to
// round so that none always meets the cache another left; dirty pages are
// synced before each run. A ratio of two sides is then the median of their
// rounds' ratios, pair by pair: other work on the machine slows a round for
// both, where the best of one against the best of the other would compare
// two different moments.
inline std::vector<Timings> pairedRounds(const std::vector<Side>& sides, int rounds, const std::string& log)
{
    std::vector<Timings> t(sides.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = (k + std::size_t(round)) % sides.size();
            if (sides[i].before) sides[i].before();
            if (!log.empty()) std::remove(log.c_str());
            ::sync();
            const PeerRun r = sides[i].inProcess ? sides[i].inProcess() : runCommand(sides[i].command, log);
            t[i].seconds.push_back(r.seconds);
            t[i].peakKiB = std::max(t[i].peakKiB, r.peakKiB);
        }
    return t;
}

inline double pairedRatio(const Timings& ours, const Timings& peer)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.seconds.size() && i < peer.seconds.size(); ++i)
        ratios.push_back(ours.seconds[i] / peer.seconds[i]);
    return median(ratios);
}

// Runs `make` in a child and waits for it, so that what it allocates never
// counts in this process, whose size every child's peak starts from.
inline void inChildProcess(const std::function<void()>& make)
{
    std::fflush(nullptr);
    if (const pid_t child = ::fork(); child == 0) {
        make();
        ::_exit(0);
    } else if (int status = 0; child < 0 || ::waitpid(child, &status, 0) != child || status != 0) {
        std::fprintf(stderr, "the benchmark's files could not be made\n");
        std::exit(1);
    }
}
