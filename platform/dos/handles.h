// Descriptors of host directories, each opened once, through which the names
// in them are looked at without walking the whole path each time.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace dos {

class DirectoryHandles {
public:
    // At most `most` directories open at once (0: no limit).
    explicit DirectoryHandles(std::size_t most = 0) : most_(most) {}
    DirectoryHandles(const DirectoryHandles&) = delete;
    DirectoryHandles& operator=(const DirectoryHandles&) = delete;
    ~DirectoryHandles();
    // A descriptor of host directory `dir` ("" for the root), or -1 where it
    // cannot be opened or `most` are open already.
    int of(std::string_view dir);

private:
    std::size_t most_;
    std::map<std::string, int, std::less<>> open_;
    const std::pair<const std::string, int>* last_ = nullptr;   // paths in a row mostly share one
};

} // namespace dos
