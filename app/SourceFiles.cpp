#include "app/SourceFiles.h"

#include "components/Helpers.h"
#include "platform/dos/dos.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace {

constexpr std::int64_t kReadBlock = 64 * 1024;
// Starting a thread costs about as much as reading a few small files.
constexpr std::size_t kSourcesPerThread = 64;
constexpr unsigned kMostThreads = 8;

// The rest of the file; false when a read fails.
bool readRest(dos::File& file, std::string& text)
{
    for (;;) {
        const std::size_t have = text.size();
        const std::int64_t want = std::max(kReadBlock, file.sizeWhenOpened() - std::int64_t(have));
        text.resize(have + std::size_t(want));
        const std::int64_t got = file.read(text.data() + have, want);
        if (got < 0) return false;
        text.resize(have + std::size_t(got));
        if (got < want) return true;
    }
}

std::optional<SourceFacts> readFacts(const dos::Located& where, bool startsInUses)
{
    dos::File file;
    if (!where.exists || file.open(where, dos::File::Read) != dos::Ok) return std::nullopt;
    std::string text;
    if (!readRest(file, text)) return std::nullopt;
    file.close();
    return ReadPascalSource(text, startsInUses);
}

} // namespace

std::string ReadSourceText(const std::string& path, const std::function<void()>& opened)
{
    dos::File file;
    if (const int rc = file.open(path, dos::File::Read); rc != dos::Ok)
        throw EFOpenError("Cannot open file " + path + ": " + dos::errorMessage(rc));
    if (opened) opened();
    std::string text;
    if (!readRest(file, text))
        throw EFReadError("Error reading file " + path + ": " + dos::errorMessage(file.lastError()));
    return text;
}

std::vector<std::optional<SourceFacts>> ReadSources(const std::vector<SourceToRead>& sources)
{
    std::vector<dos::Located> where;
    where.reserve(sources.size());
    for (const auto& s : sources) where.push_back(dos::locate(s.path));

    std::vector<std::optional<SourceFacts>> facts(sources.size());
    std::atomic<std::size_t> nextSource{0};
    const auto work = [&] {
        for (std::size_t i; (i = nextSource++) < sources.size();)
            facts[i] = readFacts(where[i], sources[i].startsInUses);
    };
    const std::size_t threads =
        std::min<std::size_t>({dos::usableProcessors(), kMostThreads, sources.size() / kSourcesPerThread + 1});
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;   // the threads there are share the rest
        }
    }
    work();
    workers.clear();   // every source read before the facts go
    return facts;
}
