// What the DOS layer's units share among themselves; nothing outside
// platform/dos includes it.
#pragma once

#include "platform/dos/temporary.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace dos::detail {

// ---- path text --------------------------------------------------------------------

inline bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

inline char foldChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

inline char upperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

inline bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Adds the components of `text` to `parts`, folding "." and "..";
// ".." never climbs above the root.
template <typename Parts, typename IsSep>
void addComponents(Parts& parts, std::string_view text, IsSep isSep)
{
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t j = i;
        while (j < text.size() && !isSep(text[j])) ++j;
        const std::string_view c = text.substr(i, j - i);
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        i = j + 1;
    }
}

// ---- host paths and file identities ------------------------------------------------

// The host directory that holds `host` ("/" for a name in the root).
inline std::string parentOf(const std::string& host)
{
    return host.substr(0, std::max<std::size_t>(host.rfind('/'), 1));
}

inline std::string childOf(const std::string& dir, std::string_view name)
{
    return dir + (dir.back() == '/' ? "" : "/") + std::string(name);
}

inline Identity identityOf(const struct stat& st)
{
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

// Of the file `host` names, through links; {0, 0} when there is none.
inline Identity identityAt(const std::string& host)
{
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return {0, 0};
    return identityOf(st);
}

// ---- resolution -------------------------------------------------------------------

inline void appendHost(std::string& host, std::string_view name)
{
    if (host.empty() || host.back() != '/') host += '/';
    host += name;
}

// A DOS path expanded and looked up on the host.
struct Resolved {
    bool mapped = false;
    std::string host;
    std::string dos;            // expanded, components spelled as found on the host
    bool exists = true;         // every component was found
    bool parentExists = true;   // every component but the last was found
    // The last component's type where a listing or a stat told it (an
    // ordinary file or a directory), else DT_UNKNOWN.
    unsigned char type = DT_UNKNOWN;
};

// Without `probeLast`, a last component that no cached listing answers for
// keeps its spelling (see locate()).
Resolved resolve(std::string_view dosPath, bool probeLast = true);

// ---- files -------------------------------------------------------------------------

// A missing file in an existing directory, or a missing directory.
int openError(const std::string& host, int err);
// "~PB<pid>-<tag>.TMP", a fresh temporary name.
std::string tempName();

// ---- the run's journal (temporary.cpp) -----------------------------------------------

// What a journal record says of the host paths it names.
enum JournalRecord : char {
    TemporaryFile = 'T',   // a file under a temporary name: remove it
    KeptCopy = 'K',        // a copy of the file at the second path: put it back there
    Replacement = 'N',     // a new file at its final name: remove it unless accepted
    Accepted = 'A',        // the file at that name stays; its kept copy goes
    RunFolder = 'D',       // the run's directory
    LockHeld = 'L',        // a NameLock's file, for the name at the second path: let go of it
};
// Writes a record to the journal of the run this process has open, if any,
// whatever thread asks.
void journal(JournalRecord kind, Identity id, const std::string& first, const std::string& second = {});
// The file open as `fd` has just taken the temporary host name `host`.
void noteTemporary(const std::string& host, int fd);
// Whether a journal is open to write to.
bool journalOpen();

// ---- injected faults ---------------------------------------------------------------
// What File asks of an installed fault hook (faulthook.h), and all it asks.

// Counts one read (write) call; the error when this is the call that is to
// fail, else Ok.
int takeReadFault();
int takeWriteFault();
// True while a read or write fault waits for its call.
bool faultsArmed();

} // namespace dos::detail
