#include "platform/dos/buffers.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace dos::detail {
namespace {

// Large enough that a caller moving 8 KiB blocks costs one host call per 32.
constexpr std::size_t kBufferSize = 256 * 1024;

// Buffers are recycled: mapping 256 KiB afresh for every open would
// cost more than copying a small file.
std::mutex& poolLock()
{
    static std::mutex m;
    return m;
}

std::vector<Buffer>& bufferPool()
{
    static std::vector<Buffer> pool;
    return pool;
}

} // namespace

Buffer takeBuffer()
{
    std::lock_guard<std::mutex> lock(poolLock());
    auto& pool = bufferPool();
    if (pool.empty()) return Buffer(kBufferSize);
    Buffer b = std::move(pool.back());
    pool.pop_back();
    return b;
}

void giveBack(Buffer& b)
{
    if (b.size() != kBufferSize) return;
    std::lock_guard<std::mutex> lock(poolLock());
    if (bufferPool().size() < 8) bufferPool().push_back(std::move(b));
    b = {};
}

} // namespace dos::detail
