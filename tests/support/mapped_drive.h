// A fresh temporary directory mapped as drive C for the life of the object,
// with helpers to lay out a small fixture tree in it by host paths relative
// to its root ("proj/unit1.pas").
#pragma once

#include "platform/dos/dos.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

class MappedDrive {
public:
    MappedDrive()
    {
        char tmpl[] = "/tmp/pelbury-drive-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        ::setenv("PELBURY_DRIVES", ("C=" + root_).c_str(), 1);
        dos::reloadDrives();
        dos::changeDirectory("C:\\");
    }
    ~MappedDrive()
    {
        std::filesystem::remove_all(root_);
        ::unsetenv("PELBURY_DRIVES");
        dos::reloadDrives();
    }
    MappedDrive(const MappedDrive&) = delete;
    MappedDrive& operator=(const MappedDrive&) = delete;

    const std::string& root() const { return root_; }
    std::string host(std::string_view rel) const { return root_ + "/" + std::string(rel); }

    // Writes the bytes exactly as given, making the directories on the way.
    void write(std::string_view rel, std::string_view bytes) const
    {
        const std::filesystem::path p = host(rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void mkdir(std::string_view rel) const { std::filesystem::create_directories(host(rel)); }
    bool exists(std::string_view rel) const { return std::filesystem::exists(host(rel)); }
    std::string read(std::string_view rel) const
    {
        std::ifstream in(host(rel), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Names in one directory, for checking that nothing was left behind.
    std::size_t entries(std::string_view rel) const
    {
        const auto it = std::filesystem::directory_iterator(host(rel));
        return std::size_t(std::distance(begin(it), end(it)));
    }

private:
    std::string root_;
};
