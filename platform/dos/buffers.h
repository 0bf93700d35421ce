// The pool of large buffers that File reads ahead and writes behind through.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace dos::detail {

// Bytes left as the allocator gives them: a buffer a copy never touches
// (the kernel moves the bytes) costs no page of memory.
class Buffer {
public:
    Buffer() = default;
    explicit Buffer(std::size_t size) : bytes_(std::make_unique_for_overwrite<char[]>(size)), size_(size) {}
    Buffer(Buffer&& other) noexcept : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
    Buffer& operator=(Buffer&& other) noexcept
    {
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// A buffer from the pool, or a new one when the pool is empty.
Buffer takeBuffer();
// Puts a buffer from takeBuffer() back (or frees it when the pool is full),
// leaving `b` empty; an empty `b` is left as it is.
void giveBack(Buffer& b);

} // namespace dos::detail
