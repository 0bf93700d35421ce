// A small fixture tree for the backup run: a fresh temp directory whose c/ and
// d/ are mapped as drives C and D (plus any extra "X=/host/dir" mappings),
// with helpers to write and read files by host paths relative to the root
// ("c/proj/unit1.pas").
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

class BackupTree {
public:
    explicit BackupTree(const std::string& extraDrives = "")
    {
        char tmpl[] = "/tmp/pelbury-backup-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        mkdir("c");
        mkdir("d");
        std::string table = "C=" + root_ + "/c;D=" + root_ + "/d";
        if (!extraDrives.empty()) table += ";" + extraDrives;
        ::setenv("PELBURY_DRIVES", table.c_str(), 1);
        dos::reloadDrives();
        dos::changeDirectory("C:\\");
    }
    ~BackupTree()
    {
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
        ::unsetenv("PELBURY_DRIVES");
        dos::reloadDrives();
    }
    BackupTree(const BackupTree&) = delete;
    BackupTree& operator=(const BackupTree&) = delete;

    const std::string& root() const { return root_; }
    std::string host(std::string_view rel) const { return root_ + "/" + std::string(rel); }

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

private:
    std::string root_;
};
