#include "platform/dos/buffers.h"

#include <cstddef>
#include <mutex>

namespace dos::detail {
namespace {

// Large enough that a caller moving 8 KiB blocks costs one host call per 32.
constexpr std::size_t kBufferSize = 256 * 1024;

// Buffers are recycled: allocating and clearing 256 KiB for every open would
// cost more than copying a small file.
std::mutex& poolLock()
{
    static std::mutex m;
    return m;
}

std::vector<std::vector<char>>& bufferPool()
{
    static std::vector<std::vector<char>> pool;
    return pool;
}

} // namespace

std::vector<char> takeBuffer()
{
    std::lock_guard<std::mutex> lock(poolLock());
    auto& pool = bufferPool();
    if (pool.empty()) return std::vector<char>(kBufferSize);
    std::vector<char> b = std::move(pool.back());
    pool.pop_back();
    return b;
}

void giveBack(std::vector<char>& b)
{
    if (b.size() != kBufferSize) return;
    std::lock_guard<std::mutex> lock(poolLock());
    if (bufferPool().size() < 8) bufferPool().push_back(std::move(b));
    b = {};
}

} // namespace dos::detail
