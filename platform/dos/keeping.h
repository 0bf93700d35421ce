// A file kept aside while something else may replace it, and a name that
// one run at a time works on.
#pragma once

#include "platform/dos/temporary.h"

#include <string>
#include <string_view>

namespace dos {

// The file at a path as it was, kept as a copy of its own beside it (never
// a second name of the same file, which whatever writes the path in place
// would change too) until its replacement is accepted, and put back
// otherwise. The run's journal (PrivateDirectory) says what is kept, so that
// if the process dies the next run puts it back.
class KeptFile {
public:
    KeptFile() = default;
    ~KeptFile();   // restore(), unless settled
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    // Copies the file at `path`, with its permissions and times, and waits
    // for the copy to reach the disk; nothing to keep when no file is there.
    // DOS error code; on failure nothing is kept and nothing left behind.
    int keep(std::string_view path);
    // A file other than the one there before now has the name.
    bool replaced() const;
    // The file now under the name is one to remove if the run dies before it
    // is accepted: noted in the journal with its identity.
    void noteReplacement();
    // The file now under the name stays; the copy goes.
    void accept();
    // Back to how it was: the kept copy under the name again, whatever is
    // there now; with none kept, a file that took the name since goes. DOS
    // error code of a copy that could not be put back (it stays aside).
    int restore();
    // The copy's DOS path, empty when nothing is kept.
    const std::string& aside() const { return aside_; }

private:
    std::string path_, host_, aside_, asideHost_;
    Identity before_{0, 0};
    bool settled_ = true;
};

// An exclusive lock on a name, held by one process at a time: a lock file in
// a staging root, keyed by the host path that the name resolves to. A
// process that dies lets go of it.
class NameLock {
public:
    NameLock() = default;
    ~NameLock();   // release()
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

    // Takes the lock for `path` in `root` unless someone holds it: Ok, or
    // AccessDenied while another holds it, or the DOS error of a lock file
    // that cannot be made.
    int tryAcquire(std::string_view root, std::string_view path);
    // The same for a host path, as a journal names it.
    int tryAcquireHost(std::string_view root, const std::string& host);
    bool held() const { return fd_ >= 0; }
    // Whether it locks the name that host path `host` resolves to.
    bool locks(const std::string& host) const;
    void release();

private:
    std::string key_, file_;
    int fd_ = -1;
};

} // namespace dos
