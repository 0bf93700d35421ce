/*
 * Carries help requests from a program to a separate viewer process. send() offers a request to
 * the sink if one is set, then to a viewer listening on the local socket, and at last starts a
 * viewer with the request on its command line. A request therefore has two written forms, a
 * tab-separated line for the socket and an argument list for the start, and the reader of each
 * form stands here beside its writer. Both processes must arrive at the same serverName(), or
 * requests never reach a viewer that is already up.
 */
#include "platform/help/help.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace help {
namespace {

constexpr std::string_view kMagic = "PELBURY-HELP/1";
constexpr const char* kViewerName = "pelbury-help";
// A viewer that has not opened its server by then is taken as failed to start.
constexpr auto kStartTimeout = std::chrono::seconds(5);

RequestSink& sink()
{
    static RequestSink s;
    return s;
}

// Escaping tab and newline keeps them free to separate fields and end the line. The backslash is
// doubled so that a file name holding a backslash and a 't' does not come back as a tab.
void appendEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

std::optional<std::string> unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps onto the character after the backslash; a text that ends in a lone backslash is
        // refused, as is an unknown escape below.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

template <typename T>
bool parseNumber(std::string_view text, T& value)
{
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12x" stops at the 'x' and is refused. A value too large for
    // T fails through ec.
    return ec == std::errc() && end == text.data() + text.size();
}

// True once the process has ended. An ended child that nobody has reaped yet
// still answers kill(), so its state in /proc is checked too.
bool processGone(qint64 pid)
{
    // kill() takes zero and negative ids as process groups, so they must not get that far.
    if (pid <= 0) return false;
    // Any error but ESRCH, such as EPERM, means that the process still exists.
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state letter stands two places after the parenthesis that closes the process name. The
    // name may hold parentheses itself, hence the search from the end: in "41 (a) b) Z" the last
    // one is at 8 and the state at 10.
    std::size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
}

bool viewerListening()
{
    QLocalSocket probe;
    probe.connectToServer(QString::fromStdString(serverName()));
    bool up = probe.waitForConnected(200);
    probe.abort();
    return up;
}

// Starts the viewer with the request on its command line, then waits until
// its server is up so that later requests reach it.
bool startViewer(const Request& request)
{
    QString program = QString::fromStdString(programDirectory()) + "/" + kViewerName;
    QFileInfo info(program);
    // Checked first so that a missing viewer fails at once.
    if (!info.isFile() || !info.isExecutable()) return false;

    QStringList args;
    for (const std::string& a : requestArguments(request)) args << QString::fromStdString(a);
    qint64 pid = 0;
    if (!QProcess::startDetached(program, args, QString(), &pid)) return false;

    // A steady clock, so that setting the system time neither cuts the wait short nor stretches
    // it.
    auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (viewerListening()) return true;
        // A viewer that found another one running hands its request over and
        // ends at once; only a vanished viewer with no server is a failure.
        if (processGone(pid)) return viewerListening();
        QThread::msleep(20);
    }
    return false;
}

} // namespace

bool isKnownCommand(unsigned command)
{
    switch (command) {
    case HelpContext:
    case HelpQuit:
    case HelpContents:
    case HelpOnHelp:
    case HelpPartialKey:
        return true;
    default:
        return false;
    }
}

bool winHelp(const std::string& helpFile, unsigned command, unsigned long data)
{
    // The keyword stays empty here, so HelpPartialKey sent this way opens the search without a
    // word.
    return send(Request{command, data, helpFile, {}});
}

bool send(const Request& request)
{
    // Tested before the sink too, so a sink is called with known commands only.
    if (!isKnownCommand(request.command)) return false;
    if (sink()) {
        sink()(request.command, request.data, request.helpFile);
        return true;
    }
    if (sendToRunningViewer(request)) return true;
    // Must come before startViewer(), which would otherwise start a viewer just to tell it to
    // quit.
    if (request.command == HelpQuit) return true;   // nothing to close
    return startViewer(request);
}

// True means that the line was written out in full, not that the viewer has acted on it. On false,
// send() goes on to start a viewer.
bool sendToRunningViewer(const Request& request)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(serverName()));
    if (!socket.waitForConnected(1000)) return false;
    std::string line = encodeRequest(request);
    if (socket.write(line.data(), static_cast<qint64>(line.size())) != static_cast<qint64>(line.size()))
        return false;
    // write() may only have filled the socket's buffer. The waiting call does the sending itself,
    // so this works without a running event loop.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(2000)) return false;
    }
    socket.disconnectFromServer();
    // The disconnect may already be complete, and waitForDisconnected() must not be called on an
    // unconnected socket.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
    return true;
}

void setRequestSink(RequestSink s)
{
    // An empty function takes the sink away, and send() goes back to the viewer.
    sink() = std::move(s);
}

std::string serverName()
{
    // A variable set to an empty text counts as unset, here and for the next one.
    if (const char* name = std::getenv("PELBURY_HELP_SERVER"); name && *name) return name;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code ec;
        if (std::filesystem::is_directory(runtime, ec)) return std::string(runtime) + "/pelbury-help";
    }
    // The user id keeps the viewers of different users on one machine apart.
    return "pelbury-help-" + std::to_string(::getuid());
}

std::string programDirectory()
{
    if (const char* dir = std::getenv("PELBURY_PROGRAM_DIR"); dir && *dir) return dir;
    std::error_code ec;
    // With the error code passed in, a failure does not throw but falls through to Qt's answer.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path().string();
    return QCoreApplication::applicationDirPath().toStdString();
}

std::string encodeRequest(const Request& request)
{
    std::string line(kMagic);
    line += '\t';
    line += std::to_string(request.command);
    line += '\t';
    line += std::to_string(request.data);
    line += '\t';
    appendEscaped(line, request.helpFile);
    line += '\t';
    appendEscaped(line, request.keyword);
    line += '\n';
    return line;
}

// Expects the line without its closing newline: unescape() passes a raw newline through, and it
// would end up in the keyword.
std::optional<Request> decodeRequest(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        // Empty fields are kept, so a request without a keyword, whose line ends in a tab, still
        // has its fifth field.
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    // The count is tested first, which makes the indexing below valid. An unescaped tab inside a
    // text gives a sixth field and is refused.
    if (fields.size() != 5 || fields[0] != kMagic) return std::nullopt;

    Request r;
    if (!parseNumber(fields[1], r.command) || !parseNumber(fields[2], r.data)) return std::nullopt;
    auto file = unescape(fields[3]);
    auto keyword = unescape(fields[4]);
    if (!file || !keyword) return std::nullopt;
    r.helpFile = std::move(*file);
    r.keyword = std::move(*keyword);
    return r;
}

// Unlike the socket line, this form carries the number only for HelpContext and the keyword only
// for HelpPartialKey.
std::vector<std::string> requestArguments(const Request& request)
{
    std::vector<std::string> args;
    switch (request.command) {
    case HelpContext: args = {"--context", std::to_string(request.data)}; break;
    case HelpQuit: args = {"--quit"}; break;
    case HelpOnHelp: args = {"--help-on-help"}; break;
    case HelpPartialKey:
        args = {request.keyword.empty() ? std::string("--search") : "--search=" + request.keyword};
        break;
    default: args = {"--contents"}; break;
    }
    if (!request.helpFile.empty()) {
        // Ends the options, so that a help file named "-OLD.HLP" is not read as one.
        args.push_back("--");
        args.push_back(request.helpFile);
    }
    return args;
}

bool parseArguments(const std::vector<std::string>& args, Request& request, std::string& error)
{
    // Filled in aside and moved out at the end, so the caller's request is unchanged on failure.
    // With no action among the arguments, the command keeps the default of Request.
    Request r;
    bool haveAction = false;
    bool haveFile = false;
    bool optionsEnded = false;
    auto setAction = [&](unsigned command, const std::string& arg) {
        // Naming the same action twice is refused as well.
        if (haveAction) {
            error = "only one request at a time: " + arg;
            return false;
        }
        haveAction = true;
        r.command = command;
        return true;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty argument and a lone "-" count as file names, as does everything after "--".
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            if (haveFile) {
                error = "more than one help file: " + a;
                return false;
            }
            haveFile = true;
            r.helpFile = a;
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--contents") {
            if (!setAction(HelpContents, a)) return false;
        } else if (a == "--context") {
            if (!setAction(HelpContext, a)) return false;
            // The bounds test must come first, as it guards args[i + 1].
            if (i + 1 == args.size() || !parseNumber(std::string_view(args[i + 1]), r.data)) {
                error = "--context needs a context number";
                return false;
            }
            // Skips the number just read, which would otherwise be taken for the help file.
            ++i;
        } else if (a == "--search" || a.rfind("--search=", 0) == 0) {
            if (!setAction(HelpPartialKey, a)) return false;
            // "--search" has 8 characters and the '=' is at index 8, so the word begins at 9:
            // "--search=disk" gives "disk". The bare option leaves the keyword empty.
            if (a.size() > 8) r.keyword = a.substr(9);
        } else if (a == "--help-on-help") {
            if (!setAction(HelpOnHelp, a)) return false;
        } else if (a == "--quit") {
            if (!setAction(HelpQuit, a)) return false;
        } else {
            error = "unknown option: " + a;
            return false;
        }
    }
    request = std::move(r);
    return true;
}

} // namespace help
