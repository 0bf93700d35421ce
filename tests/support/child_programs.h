// Scratch trees with small child programs for the launcher tests: a temp
// directory mapped as drive C, scripts written into it, and a bounded poll for
// a child's side effects.
#pragma once

#include "support/temp_tree.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

class ChildTree : public TempTree {
public:
    ChildTree() : TempTree("pelbury-exec", driveC) {}

    using TempTree::write;
    // Writes a file below the root with the given permission bits.
    void write(const std::string& rel, const std::string& text, std::filesystem::perms mode) const
    {
        write(rel, text);
        std::filesystem::permissions(host(rel), mode);
    }
    // A script that writes each argument on its own line into `outRel`, then
    // runs `tail` (shell text, may be empty).
    void recorder(const std::string& rel, const std::string& outRel, const std::string& tail = "") const
    {
        write(rel, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + host(outRel) + ".part'\nmv '" + host(outRel)
                  + ".part' '" + host(outRel) + "'\n" + tail + "\n",
              std::filesystem::perms::owner_all);
    }
};

// Polls `done` until it holds or a generous limit passes; a child's side
// effects appear on its own schedule.
inline bool eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace testsupport
