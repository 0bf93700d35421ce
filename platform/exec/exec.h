// Starting other programs the way the old KERNEL did (WinExec, GetModuleUsage),
// on a POSIX host.
//
// A command line becomes an argument vector by splitting at blanks; a part in
// double quotes keeps its blanks (the quotes are dropped). It is never handed
// to a shell. The program part is found through the DOS layer:
//   - with a drive letter or a backslash it is a DOS path ("C:\TOOLS\PKZ.BAT");
//   - with a '/' it is a host path ("/usr/bin/env"), found without regard to
//     case when no file has its exact spelling ("/USR/BIN/ENV");
//   - a bare name is looked up in the program directory, then on PATH.
// An argument that is an absolute DOS path on a mapped drive ("C:\SAVE\*.*") is
// passed as its host path; a wildcard in its last part stays as written.
// A ".BAT" file runs with /bin/sh; a "#!" script runs as the kernel runs it.
//
// Show codes are accepted for every program but have no effect: a host program
// chooses its own window state.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace exec {

// Window-show codes of WinExec.
enum ShowCode : int {
    swHide = 0,
    swShowNormal = 1,
    swShowMaximized = 3,
    swShowMinNoActive = 7,
};

// Failure codes below 32, as WinExec returned them.
enum StartError : int {
    seFileNotFound = 2,
    sePathNotFound = 3,
    seAccessDenied = 5,
    seOutOfMemory = 8,
    seInvalidFile = 11,
};

// Starts the program of `cmdLine`. Returns an instance handle (32 to 65535)
// or a failure code below 32.
int winExec(const std::string& cmdLine, int showCode);

// Whether a started program outlives this process.
enum class Lifetime { Own, EndsWithUs };

// Starts program `args[0]` with `args[1..]`, each element one argument
// whatever it holds: nothing is split, quoted or seen by a shell. The program
// is found and an argument that is an absolute DOS path is passed as its host
// path, as for winExec(). A program that EndsWithUs is sent SIGTERM when this
// process dies, however it dies. It gets the descriptors of `reports` and
// the variables of `environment` ("NAME=value", in place of any of that
// name), and its standard error goes to descriptor `errors` unless that is -1.
// Returns an instance handle or a failure code below 32.
// A descriptor of ours the started program gets, its number in an
// environment variable, so that it can tell us how far it is.
struct Report {
    int fd = -1;
    std::string variable;
};
int startProgram(const std::vector<std::string>& args, Lifetime lifetime = Lifetime::Own,
                 const std::vector<Report>& reports = {}, int errors = -1,
                 const std::vector<std::string>& environment = {});

// A pipe from a started program, its read end read here without waiting:
// its write end goes to the program (as a Report, or as its standard error).
class ReportPipe {
public:
    // Without `wanted`, no pipe: nothing is handed over and nothing read.
    explicit ReportPipe(bool wanted = true);
    ~ReportPipe();
    ReportPipe(const ReportPipe&) = delete;
    ReportPipe& operator=(const ReportPipe&) = delete;
    bool isOpen() const { return read_ >= 0; }
    int writeEnd() const { return write_; }
    Report report(std::string variable) const { return {write_, std::move(variable)}; }
    // Ours, once the program has its own, so that the program's end is seen.
    void closeWriteEnd();
    // Adds what has arrived since the last call to `text`, while `text` is
    // shorter than `limit`; the rest is read and dropped.
    void readInto(std::string& text, std::size_t limit = std::string::npos);

private:
    int read_ = -1, write_ = -1;
};

// 1 while the program behind `instance` runs, 0 once it has ended (or for a
// handle that names nothing). Every ended child is reaped on the way.
int getModuleUsage(int instance);

// Waits until the program behind `instance` has ended or `milliseconds` have
// passed, whichever comes first; whether it has ended.
bool awaitEnd(int instance, int milliseconds);

// How the program behind `instance` ended: its exit code, or the signal
// that ended it; `ended` false while it runs. `statusLost`: it has ended, but
// its status went elsewhere (SIGCHLD ignored, or another waitpid() took it),
// so neither its code nor a signal is known.
struct Ending {
    bool ended = false;
    int code = 0;
    int signal = 0;
    bool statusLost = false;
};
Ending programEnding(int instance);

// Asks the program behind `instance` to end (SIGTERM), ends it (SIGKILL)
// when it has not after `graceMilliseconds`, and waits until it has.
void stopProgram(int instance, int graceMilliseconds = 5000);

// Gives SIGCHLD back its default disposition. A program started with it
// ignored (some launchers pass that on) would never learn how the programs
// it starts ended; call first thing in main().
void collectChildStatuses();

// The host process behind an instance handle, 0 when there is none.
pid_t processId(int instance);

// The command line split into its parts (quotes removed), before any lookup.
std::vector<std::string> splitCommandLine(const std::string& cmdLine);

// The directory of the running executable, without a trailing separator
// ("/usr/lib/pelbury"; "/" for a program in the root directory).
std::string programDirectory();
// The same as a DOS path, without a trailing backslash ("Z:\usr\lib\pelbury";
// "C:" for a program in the root of drive C).
std::string programDirectoryDos();
// Makes programDirectory() answer `hostDir` from now on (a program run from a
// build tree, tests); an empty text returns to the real executable's directory.
void setProgramDirectory(const std::string& hostDir);

} // namespace exec
