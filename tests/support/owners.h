// Process ids to stand for the owners of temporary names: one that has
// ended, and one that runs while the object lives.
#pragma once

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// The id of a process that has just ended and been reaped.
inline long endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return long(child);
}

class RunningProcess {
public:
    RunningProcess() : pid_(::fork())
    {
        if (pid_ == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~RunningProcess()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;
    long id() const { return long(pid_); }

private:
    pid_t pid_;
};
