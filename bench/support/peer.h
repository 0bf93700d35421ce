// Runs a peer program (cp, zip, ...) once and returns how long it took.
// A peer that cannot start or fails ends the benchmark: a ratio against a
// failed run would mean nothing.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

struct PeerRun {
    double seconds = 0;
    long peakKiB = 0;   // the largest resident size of the program or of any child it waited for
};

// Runs in `cwd` when given, with its standard output and error appended to
// `log` when given (shown when it fails).
inline PeerRun runPeer(std::vector<std::string> args, const std::string& cwd = {}, const std::string& log = {})
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    if (!log.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(("cannot start " + args[0]).c_str());
        std::exit(1);
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    PeerRun r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKiB = usage.ru_maxrss;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        if (!log.empty() && std::system(("cat '" + log + "' >&2").c_str()) != 0) std::fprintf(stderr, "(no log)\n");
        std::exit(1);
    }
    return r;
}

inline double timePeer(std::vector<std::string> args)
{
    return runPeer(std::move(args)).seconds;
}
