#include "platform/exec/exec.h"

#include "platform/dos/dos.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace exec {
namespace {

constexpr int firstHandle = 32;
constexpr int lastHandle = 0xFFFF;

struct Child {
    pid_t pid = 0;
    bool ended = false;
    int status = 0;            // as waitpid() told it, once ended
    bool statusLost = false;   // ended, but waitpid() had nothing to tell
};

struct Children {
    std::mutex lock;
    std::map<int, Child> byHandle;
    int next = firstHandle;
};

void reapEnded();

Children& children()
{
    static Children* table = [] {
        auto* t = new Children;
        // Children nobody asked about are reaped once more on the way out.
        std::atexit(reapEnded);
        return t;
    }();
    return *table;
}

// Caller holds the lock.
void reapLocked(Children& c)
{
    for (auto& [handle, child] : c.byHandle) {
        if (child.ended) continue;
        int status = 0;
        pid_t r = waitpid(child.pid, &status, WNOHANG);
        if (r == child.pid) {
            child.ended = true;
            child.status = status;
        } else if (r < 0 && errno == ECHILD) {
            // Someone else collected it: it has ended, how is not known.
            child.ended = true;
            child.statusLost = true;
        }
    }
}

void reapEnded()
{
    Children& c = children();
    std::lock_guard<std::mutex> g(c.lock);
    reapLocked(c);
}

std::string overrideDir;

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The host form of an absolute DOS path argument. A last part with a
// wildcard stays as written: only its directory is looked up, not a name
// among all those the directory holds.
std::string hostArgument(const std::string& arg)
{
    const std::string name = dos::fileNamePart(arg);
    if (name.find_first_of("*?") == std::string::npos) return dos::toHost(arg);
    const std::string dir = dos::toHost(dos::directoryPart(arg));
    if (dir.empty()) return dir;
    return dir + (dir.back() == '/' ? "" : "/") + name;
}

std::string hostParent(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDosPath(const std::string& token)
{
    return dos::hasDrive(token) || token.find('\\') != std::string::npos;
}

bool isAbsoluteDosPath(const std::string& token)
{
    return dos::hasDrive(token) && token.size() >= 3 && (token[2] == '\\' || token[2] == '/')
        && dos::driveRoot(token[0]).has_value();
}

// The host file a program token names, or a failure code.
struct Resolved {
    std::string host;
    int error = 0;
};

// A host path found without regard to letter case, as the DOS layer finds
// every other name: the settings keep a typed path in capitals.
std::string hostPathAnyCase(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return path;
    const std::string dosForm = dos::fromHost(path);
    if (dosForm.empty()) return path;   // on no drive: nothing to look up
    const std::string found = dos::toHost(dosForm);
    return found.empty() ? path : found;
}

Resolved resolveProgram(const std::string& token)
{
    if (isDosPath(token)) {
        std::string host = dos::toHost(token);
        if (host.empty()) return {{}, sePathNotFound};   // drive not mapped
        return {host, 0};
    }
    if (token.find('/') != std::string::npos) return {hostPathAnyCase(token), 0};

    // A bare name: beside the program first, then on PATH.
    std::string besideUs = dos::toHost(programDirectoryDos() + "\\" + token);
    if (!besideUs.empty() && isRegularFile(besideUs)) return {besideUs, 0};
    if (const char* path = std::getenv("PATH")) {
        std::string dirs = path;
        std::size_t start = 0;
        while (start <= dirs.size()) {
            std::size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            std::string dir = dirs.substr(start, end - start);
            if (dir.empty()) dir = ".";
            std::string candidate = dir + "/" + token;
            if (isRegularFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return {candidate, 0};
            start = end + 1;
        }
    }
    return {{}, seFileNotFound};
}

int startErrorFromErrno(int err)
{
    switch (err) {
    case ENOENT: return seFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return sePathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return seAccessDenied;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
    case EMFILE:
    case ENFILE: return seOutOfMemory;
    case ENOEXEC:
    case EINVAL:
    case ELIBBAD:
    default: return seInvalidFile;
    }
}

bool endsWithBat(const std::string& path)
{
    return path.size() >= 4 && dos::equalsNoCase(std::string_view(path).substr(path.size() - 4), ".BAT");
}

} // namespace

std::vector<std::string> splitCommandLine(const std::string& cmdLine)
{
    std::vector<std::string> parts;
    std::string current;
    bool inPart = false, quoted = false;
    for (char ch : cmdLine) {
        if (ch == '"') {
            quoted = !quoted;
            inPart = true;
        } else if (isBlank(ch) && !quoted) {
            if (inPart) parts.push_back(current);
            current.clear();
            inPart = false;
        } else {
            current += ch;
            inPart = true;
        }
    }
    if (inPart) parts.push_back(current);
    return parts;
}

namespace {

// fork() and exec, rather than posix_spawn(), so that the child can be tied
// to our lifetime before it runs. The child only makes calls that are safe
// between fork and exec; an exec failure comes back through the pipe.
int spawn(const std::string& file, std::vector<char*>& argv, char** envp, Lifetime lifetime,
          const std::vector<Report>& keep, int errors, pid_t& pid)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return ENOMEM;
    const pid_t parent = ::getpid();
    pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return err;
    }
    if (pid == 0) {
        if (lifetime == Lifetime::EndsWithUs) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);   // we died before it was tied
        }
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const Report& r : keep)
            if (r.fd >= 0) ::fcntl(r.fd, F_SETFD, 0);
        if (errors >= 0 && ::dup2(errors, STDERR_FILENO) < 0) ::_exit(127);
        ::execve(file.c_str(), argv.data(), envp);
        const int err = errno;
        [[maybe_unused]] const ssize_t n = ::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    int err = 0;
    ssize_t n;
    do n = ::read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == sizeof err) {
        ::waitpid(pid, nullptr, 0);
        return err;
    }
    return 0;
}

} // namespace

int winExec(const std::string& cmdLine, int /*showCode: the host program chooses its window state*/)
{
    return startProgram(splitCommandLine(cmdLine));
}

int startProgram(const std::vector<std::string>& parts, Lifetime lifetime, const std::vector<Report>& reports,
                 int errors, const std::vector<std::string>& environment)
{
    if (parts.empty()) return seFileNotFound;

    Resolved program = resolveProgram(parts[0]);
    if (program.error) return program.error;

    struct stat st {};
    if (::stat(program.host.c_str(), &st) != 0) {
        if (errno == ENOENT) return isDirectory(hostParent(program.host)) ? seFileNotFound : sePathNotFound;
        return startErrorFromErrno(errno);
    }
    if (S_ISDIR(st.st_mode)) return seAccessDenied;
    if (!S_ISREG(st.st_mode)) return seInvalidFile;

    std::vector<std::string> args;
    std::string file;
    if (endsWithBat(program.host)) {
        file = "/bin/sh";
        args.push_back("sh");
    } else {
        // A file nobody may execute is not a program, whoever we are.
        if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return seInvalidFile;
        file = program.host;
    }
    args.push_back(program.host);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& arg = parts[i];
        args.push_back(isAbsoluteDosPath(arg) ? hostArgument(arg) : arg);
    }

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    Children& c = children();
    std::lock_guard<std::mutex> g(c.lock);
    reapLocked(c);

    // A free handle: never used, or its child has ended and been reaped.
    int handle = 0;
    for (int tries = 0; tries <= lastHandle - firstHandle; ++tries) {
        int candidate = c.next;
        c.next = candidate == lastHandle ? firstHandle : candidate + 1;
        auto it = c.byHandle.find(candidate);
        if (it == c.byHandle.end() || it->second.ended) {
            handle = candidate;
            break;
        }
    }
    if (handle == 0) return seOutOfMemory;

    pid_t pid = 0;
    // The environment is made here: after fork only calls that cannot lock are safe.
    std::vector<std::string> variables = environment;
    for (const Report& r : reports)
        if (r.fd >= 0) variables.push_back(r.variable + "=" + std::to_string(r.fd));
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry = *e;
        const bool ours = std::any_of(variables.begin(), variables.end(), [&](const std::string& v) {
            return entry.starts_with(std::string_view(v).substr(0, v.find('=') + 1));
        });
        if (!ours) envp.push_back(*e);
    }
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    if (const int err = spawn(file, argv, envp.data(), lifetime, reports, errors, pid); err != 0)
        return startErrorFromErrno(err);

    c.byHandle[handle] = Child{pid};
    return handle;
}

int getModuleUsage(int instance)
{
    Children& c = children();
    std::lock_guard<std::mutex> g(c.lock);
    reapLocked(c);
    auto it = c.byHandle.find(instance);
    if (it == c.byHandle.end() || it->second.ended) return 0;
    return 1;
}

bool awaitEnd(int instance, int milliseconds)
{
    if (getModuleUsage(instance) == 0) return true;
    // Not reaped yet, so the process id is still its own.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, processId(instance), 0));
    if (fd >= 0) {
        pollfd p {fd, POLLIN, 0};
        ::poll(&p, 1, milliseconds);
        ::close(fd);
    } else {
        ::usleep(useconds_t(milliseconds) * 1000);
    }
    return getModuleUsage(instance) == 0;
}

Ending programEnding(int instance)
{
    Children& c = children();
    std::lock_guard<std::mutex> g(c.lock);
    reapLocked(c);
    auto it = c.byHandle.find(instance);
    if (it == c.byHandle.end() || !it->second.ended) return {};
    if (it->second.statusLost) return {true, 0, 0, true};
    const int status = it->second.status;
    if (WIFSIGNALED(status)) return {true, 0, WTERMSIG(status)};
    return {true, WIFEXITED(status) ? WEXITSTATUS(status) : 0, 0};
}

void stopProgram(int instance, int graceMilliseconds)
{
    const pid_t pid = processId(instance);
    if (pid <= 0 || getModuleUsage(instance) == 0) return;
    ::kill(pid, SIGTERM);
    if (awaitEnd(instance, graceMilliseconds)) return;
    ::kill(pid, SIGKILL);
    while (!awaitEnd(instance, 1000)) {
    }
}

void collectChildStatuses()
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    ::sigaction(SIGCHLD, &standard, nullptr);
}

pid_t processId(int instance)
{
    Children& c = children();
    std::lock_guard<std::mutex> g(c.lock);
    auto it = c.byHandle.find(instance);
    return it == c.byHandle.end() ? 0 : it->second.pid;
}

ReportPipe::ReportPipe(bool wanted)
{
    int fds[2];
    if (!wanted || ::pipe2(fds, O_CLOEXEC) != 0) return;
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    read_ = fds[0];
    write_ = fds[1];
}

ReportPipe::~ReportPipe()
{
    closeWriteEnd();
    if (read_ >= 0) ::close(read_);
}

void ReportPipe::closeWriteEnd()
{
    if (write_ >= 0) ::close(write_);
    write_ = -1;
}

void ReportPipe::readInto(std::string& text, std::size_t limit)
{
    char buf[4096];
    for (ssize_t n; read_ >= 0 && (n = ::read(read_, buf, sizeof buf)) > 0;)
        text.append(buf, std::min(std::size_t(n), limit - std::min(limit, text.size())));
}

std::string programDirectory()
{
    if (!overrideDir.empty()) return overrideDir;
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    return hostParent(std::string(buf, static_cast<std::size_t>(n)));
}

std::string programDirectoryDos()
{
    std::string dir = dos::fromHost(programDirectory());
    while (dir.size() > 2 && dir.back() == '\\') dir.pop_back();
    return dir;
}

void setProgramDirectory(const std::string& hostDir)
{
    overrideDir = hostDir;
    while (overrideDir.size() > 1 && overrideDir.back() == '/') overrideDir.pop_back();
}

} // namespace exec
