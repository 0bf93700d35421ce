// The help client: WinHelp-style requests to the help viewer `pelbury-help`.
//
// The viewer is a separate program in the program directory. One viewer runs
// per user session; it listens on a local socket named by serverName(), and a
// request that finds no viewer starts one first. Nothing comes back from the
// viewer: a request succeeds once it has been handed over.
//
// Wire protocol: one request per line, UTF-8, fields separated by a tab and
// the line ended by a line feed:
//
//     PELBURY-HELP/1 <TAB> command <TAB> data <TAB> help file <TAB> keyword <LF>
//
// command and data are unsigned decimal numbers (the codes below); the help
// file is the name as the caller gave it (the viewer resolves bare names
// against its own directory); the keyword is the text for a partial-key
// search and usually empty. Inside the two text fields a backslash, tab, line
// feed and carriage return are written as \\, \t, \n and \r. A line the viewer
// cannot decode is ignored.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace help {

// Request codes, those of the WinHelp interface.
enum Command : unsigned {
    HelpContext = 0x0001,     // data: context number of the topic
    HelpQuit = 0x0002,        // close the viewer; never starts one
    HelpContents = 0x0003,    // the contents topic
    HelpOnHelp = 0x0004,      // the viewer's own instructions
    HelpPartialKey = 0x0105,  // the keyword search
};

struct Request {
    unsigned command = HelpContents;
    unsigned long data = 0;
    std::string helpFile;     // empty: the viewer's default, "PELBURY.HLP"
    std::string keyword;      // partial-key search text

    bool operator==(const Request&) const = default;
};

// True for the five codes above.
bool isKnownCommand(unsigned command);

// Sends `command` with `data` for `helpFile` to the viewer, starting the viewer
// when none runs (except for HelpQuit, which is then a no-op that succeeds).
// False for an unknown code, a viewer that cannot be started or reached.
bool winHelp(const std::string& helpFile, unsigned command, unsigned long data);

// The same for a full request (a partial-key search with a keyword).
bool send(const Request& request);

// Hands `request` to a running viewer only; false when none listens.
bool sendToRunningViewer(const Request& request);

// Test seam: while a sink is installed, winHelp() and send() hand every
// request with a known code to it (command, data, help file) and return true;
// nothing is sent and no viewer is started. An empty function removes it.
using RequestSink = std::function<void(unsigned, unsigned long, std::string)>;
void setRequestSink(RequestSink sink);

// Name of the viewer's local server: $PELBURY_HELP_SERVER when set, else
// $XDG_RUNTIME_DIR/pelbury-help when that directory exists, else
// "pelbury-help-" followed by the user id.
std::string serverName();

// Directory that holds the viewer: $PELBURY_PROGRAM_DIR when set, else the
// directory of this process's real executable.
std::string programDirectory();

// One protocol line, with its line feed.
std::string encodeRequest(const Request& request);
// A line without its line feed; nullopt when it is not a valid request.
std::optional<Request> decodeRequest(std::string_view line);

// The viewer's command line for a request, and back. The viewer accepts
//   [--contents | --context N | --search[=WORD] | --help-on-help | --quit] [HELPFILE]
// parseArguments() returns false with a message in `error` for anything else.
std::vector<std::string> requestArguments(const Request& request);
bool parseArguments(const std::vector<std::string>& args, Request& request, std::string& error);

} // namespace help
