// Scratch trees with small child programs for the launcher tests: a temp
// directory mapped as drive C, scripts written into it, and a bounded poll for
// a child's side effects.
#pragma once

#include "platform/dos/dos.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace testsupport {

class ChildTree {
public:
    ChildTree()
    {
        char tmpl[] = "/tmp/pelbury-exec-XXXXXX";
        root_ = mkdtemp(tmpl);
        setenv("PELBURY_DRIVES", ("C=" + root_).c_str(), 1);
        dos::reloadDrives();
    }
    ~ChildTree()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        unsetenv("PELBURY_DRIVES");
        dos::reloadDrives();
    }
    const std::string& root() const { return root_; }
    std::string host(const std::string& rel) const { return root_ + "/" + rel; }

    void mkdir(const std::string& rel) const { std::filesystem::create_directories(host(rel)); }

    // Writes a file below the root with the given permission bits.
    void write(const std::string& rel, const std::string& text, std::filesystem::perms mode) const
    {
        std::filesystem::create_directories(std::filesystem::path(host(rel)).parent_path());
        std::ofstream(host(rel), std::ios::binary) << text;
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
    std::string read(const std::string& rel) const
    {
        std::ifstream in(host(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& rel) const { return std::filesystem::exists(host(rel)); }

private:
    std::string root_;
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
