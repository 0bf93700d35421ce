// Runs a piece of a test in a child process: to measure how far its memory
// peak rises (the child starts from the parent's current size, not from the
// parent's own peak), or to act as an ordinary user, since the tests run as
// root and mode bits bind no one there. The piece returns an empty text when
// all went as expected, else what went wrong; an exception counts as that.
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct ChildOutcome {
    std::string failure;       // empty: the piece found nothing wrong
    long peakGrowthKiB = 0;    // how far the child's peak rose above its size at the start
};

inline long peakKiB()
{
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

// `asUser` >= 0: the child first becomes that user (and group).
inline ChildOutcome runInChild(const std::function<std::string()>& piece, int asUser = -1)
{
    int fds[2];
    if (::pipe(fds) != 0) return {"no pipe", 0};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return {"no fork", 0};
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        if (asUser >= 0 && (::setgid(gid_t(asUser)) != 0 || ::setuid(uid_t(asUser)) != 0)) {
            result = "cannot become user " + std::to_string(asUser);
        } else {
            const long start = peakKiB();
            try {
                result = piece();
            } catch (const std::exception& e) {
                result = std::string("exception: ") + e.what();
            } catch (...) {
                result = "unknown exception";
            }
            result = std::to_string(peakKiB() - start) + "\n" + result;
        }
        for (std::size_t at = 0; at < result.size();) {
            const ssize_t n = ::write(fds[1], result.data() + at, result.size() - at);
            if (n <= 0) break;
            at += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"the child died (status " + std::to_string(status) + ")", 0};
    const std::size_t nl = out.find('\n');
    if (nl == std::string::npos) return {out, 0};
    return {out.substr(nl + 1), std::stol(out.substr(0, nl))};
}
