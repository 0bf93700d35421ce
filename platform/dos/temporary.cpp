// Temporary names, the journal that proves them ours, and directories of one
// run's own.
#include "platform/dos/temporary.h"

#include "platform/dos/drives.h"
#include "platform/dos/errors.h"
#include "platform/dos/internal.h"
#include "platform/dos/keeping.h"
#include "platform/dos/listing.h"
#include "platform/dos/resolution.h"
#include "platform/dos/text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

using detail::childOf;
using detail::identityAt;
using detail::identityOf;

namespace {

constexpr std::string_view kPrefix = "~PB";
constexpr std::string_view kJournalSuffix = ".JNL";
constexpr const char* kJournalMagic = "PBJOURNAL 1";

// The owner's process id for a name of the layer's temporary form, 0 for any other name.
long temporaryOwner(std::string_view name)
{
    if (!name.starts_with(kPrefix)) return 0;
    name.remove_prefix(kPrefix.size());
    long pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // "~PB123-1" gives 123; "~PB123" gives 0, the end being tested before *end is read. An id too
    // large for long fails in ec.
    if (ec != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-') return 0;
    return pid;
}

// ---- writing -------------------------------------------------------------------------

// The journals of the runs this process has under way; records go to the
// latest.
struct OpenJournals {
    std::mutex lock;
    std::vector<int> fds;
};

OpenJournals& openJournals()
{
    static OpenJournals journals;
    return journals;
}

// One record in one write, so that records of several writers (this
// process's threads, a program it started) never interleave.
void writeRecord(int fd, detail::JournalRecord kind, Identity id, const std::string& first, const std::string& second)
{
    std::string record(1, char(kind));
    record += ' ' + std::to_string(id.first) + ' ' + std::to_string(id.second) + ' ';
    record += first;
    record += '\0';
    record += second;
    record += '\0';
    record += '\n';
    std::string_view rest = record;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;   // a record lost leaves a file no one removes, never a wrong removal
        rest.remove_prefix(std::size_t(n));
    }
}

// ---- reading and settling --------------------------------------------------------------

struct Record {
    char kind = 0;
    Identity id{0, 0};
    std::string first, second;
};

std::optional<std::uint64_t> number(std::string_view& text)
{
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end == text.data() + text.size() || *end != ' ') return std::nullopt;
    text.remove_prefix(std::size_t(end - text.data()) + 1);
    return v;
}

std::optional<std::string> path(std::string_view& text)
{
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    std::string p(text.substr(0, end));
    text.remove_prefix(end + 1);
    return p;
}

// The records of the journal open as `fd`, when its first line proves it
// this very file (its own device and inode: a copy of it proves nothing); a
// record cut short by the end of the file is left out.
std::optional<std::vector<Record>> readJournal(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string bytes;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, std::size_t(n));
        at += n;
    }
    const std::string header = std::string(kJournalMagic) + ' ' + std::to_string(st.st_dev) + ' '
                               + std::to_string(st.st_ino) + '\n';
    if (!bytes.starts_with(header)) return std::nullopt;
    std::vector<Record> records;
    std::string_view text = std::string_view(bytes).substr(header.size());
    while (text.size() > 2 && text[1] == ' ') {
        Record r;
        r.kind = text[0];
        text.remove_prefix(2);
        const auto dev = number(text), ino = number(text);
        if (!dev || !ino) break;
        auto first = path(text), second = first ? path(text) : std::nullopt;
        if (!second || text.empty() || text[0] != '\n') break;
        text.remove_prefix(1);
        r.id = {*dev, *ino};
        r.first = std::move(*first);
        r.second = std::move(*second);
        records.push_back(std::move(r));
    }
    return records;
}

// The host path names the file or directory of that identity, not through a link.
bool isThe(const std::string& host, Identity id, bool directory = false)
{
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) return false;
    if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    return identityOf(st) == id;
}

// Everything below the directory open as `fd`, never through a link.
void removeTreeAt(int fd)
{
    const int listed = ::dup(fd);
    if (listed < 0) return;
    DIR* d = ::fdopendir(listed);
    if (!d) {
        ::close(listed);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(d);
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                removeTreeAt(sub);
                ::close(sub);
            }
            ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name.c_str(), 0);
        }
    }
}

// The run's directory, when `host` is still the one its journal made.
void removeRunFolder(const std::string& host, Identity id)
{
    const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && identityOf(st) == id) {
        removeTreeAt(fd);
        ::rmdir(host.c_str());
    }
    ::close(fd);
}

// Undoes what the journal's run left undone: copies kept aside go back
// under their names unless the file that replaced them was accepted (then
// they go), new files not accepted go, temporary files go, and the run's
// directory goes. Each only while it is the very file the journal names.
void settle(const std::vector<Record>& records)
{
    std::set<std::string> accepted, keptFor, copies;
    for (const Record& r : records) {
        if (r.kind == detail::Accepted) accepted.insert(r.first);
        if (r.kind == detail::KeptCopy) {
            keptFor.insert(r.second);
            copies.insert(r.first);
        }
    }
    for (const Record& r : records) {
        switch (r.kind) {
        case detail::KeptCopy:
            if (!isThe(r.first, r.id)) break;
            if (accepted.contains(r.second)) ::unlink(r.first.c_str());
            else ::rename(r.first.c_str(), r.second.c_str());
            break;
        case detail::Replacement:
            if (!accepted.contains(r.first) && !keptFor.contains(r.first) && isThe(r.first, r.id))
                ::unlink(r.first.c_str());
            break;
        case detail::TemporaryFile:
            if (!copies.contains(r.first) && isThe(r.first, r.id)) ::unlink(r.first.c_str());
            break;
        case detail::RunFolder:
            removeRunFolder(r.first, r.id);
            break;
        default: break;
        }
    }
}

} // namespace

std::string detail::tempName()
{
    // One generator per thread, so concurrent callers need no lock. The name is not checked
    // against any directory.
    thread_local std::mt19937 gen{std::random_device{}()};
    char name[48];
    std::snprintf(name, sizeof name, "~PB%ld-%05X.TMP", long(::getpid()), unsigned(gen() & 0xFFFFF));
    return name;
}

void detail::journal(JournalRecord kind, Identity id, const std::string& first, const std::string& second)
{
    OpenJournals& j = openJournals();
    const std::lock_guard g(j.lock);
    if (!j.fds.empty()) writeRecord(j.fds.back(), kind, id, first, second);
}

void detail::noteTemporary(const std::string& host, int fd)
{
    struct stat st {};
    if (journalOpen() && ::fstat(fd, &st) == 0) journal(TemporaryFile, identityOf(st), host);
}

bool detail::journalOpen()
{
    OpenJournals& j = openJournals();
    const std::lock_guard g(j.lock);
    return !j.fds.empty();
}

void appendToJournal(int journal, const std::string& host, int fd)
{
    struct stat st {};
    if (journal >= 0 && ::fstat(fd, &st) == 0) writeRecord(journal, detail::TemporaryFile, identityOf(st), host, {});
}

Identity fileIdentity(std::string_view path)
{
    const std::string host = toHost(path);
    return host.empty() ? Identity{0, 0} : identityAt(host);
}

namespace {

std::string directoryName(unsigned n)
{
    char name[40];
    std::snprintf(name, sizeof name, "~PB%ld-%u", long(::getpid()), n);
    return name;
}

} // namespace

std::string PrivateDirectory::firstName()
{
    return directoryName(1);
}

PrivateDirectory::~PrivateDirectory()
{
    remove();
}

int PrivateDirectory::create(std::string_view parent)
{
    remove();
    const std::string parentDos = expand(parent);
    const std::string parentHost = toHost(parentDos);
    if (parentHost.empty()) return InvalidDrive;
    for (unsigned n = 1; n < 1000; ++n) {
        const std::string name = directoryName(n);
        const std::string host = childOf(parentHost, name), journalHost = host + std::string(kJournalSuffix);
        // The journal first, locked and proving itself ours, then the
        // directory it names: a directory no journal names is nobody's to remove.
        const int fd = ::open(journalHost.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno == ENOENT ? PathNotFound : errorFromErrno(errno);
        }
        struct stat st {};
        int err = 0;
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0) err = errno;
        const std::string header = std::string(kJournalMagic) + ' ' + std::to_string(st.st_dev) + ' '
                                   + std::to_string(st.st_ino) + '\n';
        if (!err && ::write(fd, header.data(), header.size()) != ssize_t(header.size())) err = errno ? errno : EIO;
        if (!err && ::mkdir(host.c_str(), 0700) != 0) err = errno;
        if (!err && ::lstat(host.c_str(), &st) != 0) err = errno;
        if (err) {
            ::unlink(journalHost.c_str());
            ::close(fd);
            if (err == EEXIST) continue;
            return err == ENOENT ? PathNotFound : errorFromErrno(err);
        }
        writeRecord(fd, detail::RunFolder, identityOf(st), host, {});
        detail::noteCreated(host, DT_DIR);
        {
            OpenJournals& j = openJournals();
            const std::lock_guard g(j.lock);
            j.fds.push_back(fd);
        }
        journal_ = fd;
        host_ = host;
        journalHost_ = journalHost;
        path_ = parentDos + (parentDos.back() == '\\' ? "" : "\\") + name;
        return Ok;
    }
    return AccessDenied;
}

int PrivateDirectory::remove()
{
    if (host_.empty()) return Ok;
    {
        OpenJournals& j = openJournals();
        const std::lock_guard g(j.lock);
        std::erase(j.fds, journal_);
    }
    if (const auto records = readJournal(journal_)) settle(*records);
    // Whatever the journal could not say (it is ours either way).
    std::error_code ec;
    std::filesystem::remove_all(host_, ec);
    ::unlink(journalHost_.c_str());
    // The lock goes last, so no one else sees the journal unlocked.
    ::close(journal_);
    journal_ = -1;
    host_.clear();
    journalHost_.clear();
    path_.clear();
    return ec ? errorFromErrno(ec.value()) : Ok;
}

std::vector<std::string> removeAbandoned(std::string_view root, const NameLock* held)
{
    const std::string rootDos = expand(root);
    const std::string host = toHost(rootDos);
    std::vector<std::string> foreign;
    if (host.empty()) return foreign;
    DIR* d = ::opendir(host.c_str());
    if (!d) return foreign;
    std::vector<std::string> journals, folders;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::lstat(childOf(host, name).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) folders.emplace_back(name);
        else if (S_ISREG(st.st_mode) && temporaryOwner(name) != 0 && name.ends_with(kJournalSuffix))
            journals.emplace_back(name);
    }
    ::closedir(d);

    // Folders whose runs live, or whose settling waits for a lock.
    std::set<std::string> accounted;
    for (const std::string& name : journals) {
        const std::string folder = name.substr(0, name.size() - kJournalSuffix.size());
        const int fd = ::open(childOf(host, name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            accounted.insert(folder);
            ::close(fd);
            continue;
        }
        const auto records = readJournal(fd);
        if (!records) {
            ::close(fd);
            continue;
        }
        // A file kept aside is settled only by whoever holds its name; a
        // name the run held is let go of (its lock file removed) that way too.
        std::vector<std::unique_ptr<NameLock>> locks;
        bool free = true;
        for (const Record& r : *records) {
            const bool locked = r.kind == detail::KeptCopy || r.kind == detail::LockHeld;
            const std::string& target = locked ? r.second : r.first;
            if (!locked && r.kind != detail::Replacement) continue;
            if (held && held->locks(target)) continue;
            if (std::any_of(locks.begin(), locks.end(), [&](const auto& l) { return l->locks(target); })) continue;
            auto lock = std::make_unique<NameLock>();
            if (lock->tryAcquireHost(rootDos, target) != Ok) {
                free = false;
                break;
            }
            locks.push_back(std::move(lock));
        }
        if (free) {
            settle(*records);
            ::unlink(childOf(host, name).c_str());
        } else {
            accounted.insert(folder);
        }
        ::close(fd);
    }
    for (const std::string& name : folders) {
        if (accounted.contains(name)) continue;
        struct stat st {};
        if (::lstat(childOf(host, name).c_str(), &st) != 0) continue;   // settled above
        foreign.push_back(rootDos + (rootDos.back() == '\\' ? "" : "\\") + name);
    }
    std::sort(foreign.begin(), foreign.end());
    return foreign;
}

} // namespace dos
