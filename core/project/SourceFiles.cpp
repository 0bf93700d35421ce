#include "core/project/SourceFiles.h"

#include "core/helpers/Helpers.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::int64_t kReadBlock = 64 * 1024;
// Starting a thread costs about as much as reading a few small files: one
// more works once this many wait for each. The caller's thread reads too.
constexpr std::size_t kSourcesPerThread = 16;
constexpr unsigned kMostThreads = 8;

// The rest of the file; false when a read fails. The first read asks for one
// byte more than the file had, to see its end at once.
bool readRest(dos::File& file, std::string& text)
{
    std::int64_t want = std::max<std::int64_t>(file.sizeWhenOpened() + 1, 1);
    for (;;) {
        const std::size_t have = text.size();
        text.resize(have + std::size_t(want));
        const std::int64_t got = file.read(text.data() + have, want);
        if (got < 0) return false;
        text.resize(have + std::size_t(got));
        if (got < want) return true;
        want = kReadBlock;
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

std::string ReadTextOrNothing(const std::string& path)
{
    try {
        return ReadSourceText(path);
    } catch (const EStreamError&) {
        return {};
    }
}

SourceQueue::SourceQueue()
    : reading_({std::min(workers::usableProcessors(), kMostThreads) - 1, SIZE_MAX, kSourcesPerThread, true})
{
}

void SourceQueue::add(const std::string& path, bool startsInUses)
{
    queued_.push_back(path);
    reading_.add([where = dos::locate(path), startsInUses](unsigned) { return readFacts(where, startsInUses); });
}

SourceQueue::Read SourceQueue::take()
{
    std::optional<SourceFacts> facts = reading_.take();
    Source& source = taken_.emplace_back(Source{std::move(queued_.front()), std::move(facts)});
    queued_.pop_front();
    return {source.path, source.facts};
}
