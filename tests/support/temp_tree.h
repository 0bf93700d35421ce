// A fresh temporary directory for the life of the object, below $TMPDIR (or
// /tmp), with helpers to lay out and read back a small fixture tree by host
// paths relative to its root ("proj/unit1.pas"). Given a drive table, the
// tree is mapped as drives for its life too.
#pragma once

#include "platform/dos/dos.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

class TempTree {
public:
    // `prefix` starts the directory's name ("pelbury-dos" gives pelbury-dos-XXXXXX).
    explicit TempTree(const char* prefix)
    {
        std::string tmpl = temporaryDirectory() + "/" + prefix + "-XXXXXX";
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory " + tmpl);
        root_ = tmpl;
    }
    // `drives` turns the tree into the drive table ("C=<root>;..."); it may
    // lay out the directories it names first.
    template <typename DriveTable>
    TempTree(const char* prefix, DriveTable drives) : TempTree(prefix)
    {
        const std::string table = drives(*this);
        ::setenv("PELBURY_DRIVES", table.c_str(), 1);
        dos::reloadDrives();
        mapped_ = true;
    }
    ~TempTree()
    {
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
        if (mapped_) {
            ::unsetenv("PELBURY_DRIVES");
            dos::reloadDrives();
        }
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The drive table that maps the whole tree as drive C.
    static std::string driveC(const TempTree& t) { return "C=" + t.root(); }

    // Where temporary directories go: $TMPDIR when it is set, else /tmp, as
    // an absolute path without a trailing slash.
    static std::string temporaryDirectory()
    {
        const char* env = std::getenv("TMPDIR");
        std::string dir = std::filesystem::absolute(env && *env ? env : "/tmp").lexically_normal().string();
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        return dir;
    }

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

private:
    std::string root_;
    bool mapped_ = false;
};
