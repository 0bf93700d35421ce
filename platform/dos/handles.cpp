#include "platform/dos/handles.h"

#include <fcntl.h>
#include <unistd.h>

namespace dos {

DirectoryHandles::~DirectoryHandles()
{
    for (const auto& [dir, fd] : open_)
        if (fd >= 0) ::close(fd);
}

int DirectoryHandles::of(std::string_view dir)
{
    if (last_ && last_->first == dir) return last_->second;
    auto it = open_.find(dir);
    if (it == open_.end()) {
        if (most_ > 0 && open_.size() == most_) return -1;
        const std::string path = dir.empty() ? std::string("/") : std::string(dir);
        it = open_.emplace(std::string(dir), ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)).first;
    }
    last_ = &*it;
    return it->second;
}

} // namespace dos
