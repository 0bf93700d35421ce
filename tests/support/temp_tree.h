// A fresh temporary directory mapped as drives for the life of the object,
// with helpers to lay out and read back a small fixture tree by host paths
// relative to its root ("proj/unit1.pas").
#pragma once

#include "platform/dos/dos.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

class TempTree {
public:
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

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
    // The names in one directory, sorted.
    std::vector<std::string> names(std::string_view rel) const
    {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(host(rel), ec)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    // How many names one directory holds, for checking nothing was left behind.
    std::size_t entries(std::string_view rel) const { return names(rel).size(); }

protected:
    // `drives` turns the root into the drive table ("C=<root>;...").
    template <typename DriveTable>
    TempTree(const char* prefix, DriveTable drives)
    {
        std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
        root_ = ::mkdtemp(tmpl.data());
        const std::string table = drives(*this);
        ::setenv("PELBURY_DRIVES", table.c_str(), 1);
        dos::reloadDrives();
        dos::changeDirectory("C:\\");
    }
    ~TempTree()
    {
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
        ::unsetenv("PELBURY_DRIVES");
        dos::reloadDrives();
    }

private:
    std::string root_;
};
