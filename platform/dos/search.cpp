#include "platform/dos/search.h"

#include "platform/dos/drives.h"
#include "platform/dos/handles.h"
#include "platform/dos/internal.h"
#include "platform/dos/listing.h"
#include "platform/dos/resolution.h"
#include "platform/dos/text.h"
#include "platform/workers/workers.h"

#include <algorithm>
#include <span>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

using detail::appendHost;
using detail::foldChar;
using detail::resolve;
using detail::Resolved;

namespace {

// A hidden name (one that starts with '.') is no file; looked at in place.
bool isHiddenName(const std::string& dosPath)
{
    const std::size_t part = dosPath.find_last_of("\\/:") + 1;
    return dosPath.size() > 3 && part < dosPath.size() && dosPath[part] == '.';
}

SearchRec record(std::string name, const std::string& host, const struct stat& st)
{
    SearchRec rec;
    rec.mtime = st.st_mtim.tv_sec;
    if (S_ISDIR(st.st_mode)) rec.attr |= faDirectory;
    else rec.size = st.st_size;
    if (!name.empty() && name.front() == '.') rec.attr |= faHidden;
    if (::access(host.c_str(), W_OK) != 0) rec.attr |= faReadOnly;
    rec.name = std::move(name);
    return rec;
}

// '?' stands for one character, so it takes a whole UTF-8 sequence.
std::size_t charLength(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// A letter of the pattern stands for one character of the name too: the
// same bytes, ASCII letters without regard to case. Comparing whole
// characters keeps every step of the match on the name's character bounds,
// which the single backtrack to the last '*' relies on.
bool sameCharacter(std::string_view name, std::size_t n, std::string_view pat, std::size_t p)
{
    const std::size_t length = charLength(pat, p);
    if (length != charLength(name, n)) return false;
    if (length == 1) return foldChar(pat[p]) == foldChar(name[n]);
    return pat.substr(p, length) == name.substr(n, length);
}

bool globMatch(std::string_view name, std::string_view pat)
{
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && pat[p] == '?') {
            n += charLength(name, n);
            ++p;
        } else if (p < pat.size() && sameCharacter(name, n, pat, p)) {
            n += charLength(name, n);
            p += charLength(pat, p);
        } else if (starP != std::string_view::npos) {
            // '*' takes one more character, a whole UTF-8 sequence too.
            p = starP + 1;
            starN += charLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

} // namespace

bool matchesPattern(std::string_view name, std::string_view pattern)
{
    if (globMatch(name, pattern)) return true;
    // "NAME.*" also finds NAME without an extension, and "NAME." finds only that.
    if (name.find('.') != std::string_view::npos) return false;
    if (pattern.ends_with(".*")) return globMatch(name, pattern.substr(0, pattern.size() - 2));
    if (pattern.ends_with('.')) return globMatch(name, pattern.substr(0, pattern.size() - 1));
    return false;
}

namespace {

// The search itself; stops after `limit` matches (0: no limit).
std::vector<SearchRec> search(std::string_view pattern, std::uint8_t attrMask, std::size_t limit)
{
    std::vector<SearchRec> out;
    if (attrMask == faVolumeID) return out;   // a volume label only, and there is none
    const std::string namePattern = fileNamePart(pattern);
    const Resolved dir = resolve(directoryPart(pattern));
    if (!dir.mapped || !dir.exists || namePattern.empty()) return out;
    const detail::Listing* l = detail::listing(dir.host);
    if (!l) return out;
    // The matches alone are put in name order: a pattern mostly matches few.
    std::vector<const std::string*> matches;
    for (const auto& [name, type] : l->byName)
        if (matchesPattern(name, namePattern)) matches.push_back(&name);
    std::sort(matches.begin(), matches.end(),
              [](const std::string* a, const std::string* b) { return compareNoCase(*a, *b) < 0; });
    for (const std::string* match : matches) {
        const std::string& name = *match;
        std::string host = dir.host;
        appendHost(host, name);
        struct stat st {};
        if (::stat(host.c_str(), &st) != 0) continue;   // a dangling link names nothing
        SearchRec rec = record(name, host, st);
        if (rec.attr & (faHidden | faSysFile | faDirectory) & ~attrMask) continue;
        out.push_back(std::move(rec));
        if (limit && out.size() == limit) break;
    }
    return out;
}

} // namespace

std::vector<SearchRec> findAll(std::string_view pattern, std::uint8_t attrMask)
{
    return search(pattern, attrMask, 0);
}

bool namesOneEntry(std::string_view path)
{
    const std::string part = fileNamePart(path);
    return !part.empty() && part != "." && part != ".." && part.find_first_of("*?") == std::string::npos;
}

std::optional<SearchRec> findFirst(std::string_view pattern, std::uint8_t attrMask)
{
    if (attrMask != faVolumeID && namesOneEntry(pattern)) {
        // One plain name: the lookup finds the same entry a search of the whole
        // directory would (exact name first, then the first match in name order).
        auto rec = stat(pattern);
        if (!rec || (rec->attr & (faHidden | faSysFile | faDirectory) & ~attrMask)) return std::nullopt;
        return rec;
    }
    auto first = search(pattern, attrMask, 1);
    if (first.empty()) return std::nullopt;
    return std::move(first.front());
}

std::optional<SearchRec> stat(std::string_view path)
{
    const Resolved r = resolve(path);
    if (!r.mapped || !r.exists) return std::nullopt;
    struct stat st {};
    if (::stat(r.host.c_str(), &st) != 0) return std::nullopt;
    return record(r.dos.size() > 3 ? fileNamePart(r.dos) : std::string(), r.host, st);
}

bool fileExists(std::string_view path)
{
    const Resolved r = resolve(path);
    if (!r.mapped || !r.exists) return false;
    // The listing knows ordinary files and directories; links and the rest
    // are told by where they lead.
    if (r.type == DT_DIR) return false;
    if (isHiddenName(r.dos)) return false;
    if (r.type == DT_REG) return true;
    // A device, a FIFO or a socket is no file to read or copy.
    struct stat st {};
    return ::stat(r.host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::int64_t fileSize(std::string_view path)
{
    const Resolved r = resolve(path);
    if (!r.mapped || !r.exists) return -1;
    struct stat st {};
    if (::stat(r.host.c_str(), &st) != 0) return -1;
    return S_ISDIR(st.st_mode) ? 0 : st.st_size;
}

namespace {

// Directories a batch of stats holds open: an eighth of the files this
// process may open, at most 128, so that the lookups meanwhile still can
// list directories.
std::size_t handlesToKeep()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 128;
    return std::clamp<std::size_t>(limit.rlim_cur / 8, 1, 128);
}

// Each path resolved on this thread and stat'ed on the worker pool, as
// spelled where no listing answers for its last component: `answered(i, r)`
// tells whether the resolution alone settles path i, `take(i, st)` takes a
// stat made, and a name not found as spelled goes to `again(i)` afterwards,
// on this thread, to be looked up without regard to case. The stats of the
// paths resolved so far run while this thread resolves the next ones, so the
// two take about as long as the longer of them.
template <typename Path, typename Answered, typename Take, typename Again>
void statEach(std::span<const Path> paths, const Answered& answered, const Take& take, const Again& again)
{
    // Starting a thread costs about as much as a few dozen stats.
    constexpr std::size_t kShare = 512;
    constexpr unsigned kMostThreads = 8;
    // Path i is stat'ed as names[i] in directory at[i] (the whole host path and AT_FDCWD without one).
    std::vector<std::string> names(paths.size());
    std::vector<int> at(paths.size(), AT_FDCWD);
    std::vector<std::size_t> asked(paths.size());   // the paths to stat, the first `askedCount` of them
    std::size_t askedCount = 0;
    std::vector<char> spelled(paths.size(), 0);
    const ReadBatch batch;
    {
        // A stat in a directory opened once walks one component instead of the
        // whole path. A few at most, let go before the lookups of `again`: past
        // them a stat takes the whole path.
        DirectoryHandles directories(handlesToKeep());
        const auto statRange = [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                const std::size_t i = asked[k];
                struct stat st {};
                if (::fstatat(at[i], names[i].c_str(), &st, 0) == 0) take(i, st);
                else spelled[i] = errno == ENOENT;
            }
        };
        const unsigned threads = unsigned(std::min<std::size_t>(
            {workers::usableProcessors(), kMostThreads, paths.size() / kShare + 1}));
        // After what its tasks use: a failure here finishes the tasks under way first.
        workers::OrderedPool<void> pool({threads - 1, SIZE_MAX, 0, true});
        std::size_t handed = 0;   // asked[0, handed) belong to the pool's tasks
        const auto hand = [&](std::size_t to) {
            pool.add([&statRange, from = handed, to](unsigned) { statRange(from, to); });
            handed = to;
        };
        for (std::size_t i = 0; i < paths.size(); ++i) {
            Resolved r = resolve(paths[i], false);
            if (answered(i, r)) continue;
            const std::size_t slash = r.host.rfind('/');
            const int dir = slash != std::string::npos && slash + 1 < r.host.size()
                                ? directories.of(std::string_view(r.host).substr(0, slash))
                                : -1;
            if (dir >= 0) {
                at[i] = dir;
                names[i] = r.host.substr(slash + 1);
            } else {
                names[i] = std::move(r.host);
            }
            asked[askedCount++] = i;
            if (askedCount - handed == kShare) hand(askedCount);
        }
        if (askedCount > handed) hand(askedCount);
        while (!pool.empty()) pool.take();
    }
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (spelled[i]) again(i);
}

} // namespace

std::vector<std::int64_t> firstMatchSizes(std::span<const std::string_view> paths)
{
    std::vector<std::int64_t> sizes(paths.size(), -1);
    std::vector<std::size_t> patterns;   // searched afterwards
    statEach(
        paths,
        [&](std::size_t i, const Resolved& r) {
            // The path as resolving expanded it, so that it is not expanded twice.
            if (!r.mapped) return true;
            if (!namesOneEntry(r.dos)) {
                patterns.push_back(i);
                return true;
            }
            return !r.exists;
        },
        [&](std::size_t i, const struct stat& st) { sizes[i] = S_ISDIR(st.st_mode) ? 0 : st.st_size; },
        [&](std::size_t i) { sizes[i] = fileSize(paths[i]); });
    for (const std::size_t i : patterns)
        if (const auto first = findFirst(expand(paths[i]), faAnyFile)) sizes[i] = first->size;
    return sizes;
}

std::vector<HostFile> hostFiles(std::span<const std::string> paths)
{
    std::vector<HostFile> files(paths.size());
    const auto take = [&](std::size_t i, const struct stat& st) {
        files[i].size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
        files[i].regular = S_ISREG(st.st_mode);
    };
    statEach(
        paths,
        [&](std::size_t i, const Resolved& r) {
            files[i].host = r.host;
            return !r.mapped || !r.exists;
        },
        take,
        [&](std::size_t i) {
            const Resolved r = resolve(paths[i]);
            files[i] = {r.host};
            struct stat st {};
            if (r.exists && ::stat(r.host.c_str(), &st) == 0) take(i, st);
        });
    return files;
}

std::vector<char> filesExist(std::span<const std::string> paths)
{
    std::vector<char> found(paths.size(), 0);
    statEach(
        paths,
        [&](std::size_t i, const Resolved& r) {
            if (!r.mapped || !r.exists || r.type == DT_DIR || isHiddenName(r.dos)) return true;
            found[i] = r.type == DT_REG;
            return bool(found[i]);
        },
        [&](std::size_t i, const struct stat& st) { found[i] = S_ISREG(st.st_mode); },
        [&](std::size_t i) { found[i] = fileExists(paths[i]); });
    return found;
}

bool directoryExists(std::string_view path)
{
    const auto rec = stat(path);
    return rec && (rec->attr & faDirectory);
}

} // namespace dos
