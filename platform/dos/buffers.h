// The pool of large buffers that File reads ahead and writes behind through.
#pragma once

#include <vector>

namespace dos::detail {

// A buffer from the pool, or a new one when the pool is empty.
std::vector<char> takeBuffer();
// Puts a buffer from takeBuffer() back (or frees it when the pool is full),
// leaving `b` empty; an empty `b` is left as it is.
void giveBack(std::vector<char>& b);

} // namespace dos::detail
