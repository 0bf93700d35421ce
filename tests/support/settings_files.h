// Settings files as a test lays them out and reads them back, byte for byte.
// They are found as a user would find them, in $XDG_CONFIG_HOME/pelbury as it
// is at the time of the call, not through the program's own rule.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace testsupport {

class SettingsFile {
public:
    explicit SettingsFile(std::string name = "PELBURY.INI") : name_(std::move(name)) {}

    static std::filesystem::path directory() { return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "pelbury"; }
    std::filesystem::path path() const { return directory() / name_; }

    // Puts the file in place holding exactly `text`, making the directory as
    // a user would.
    void given(std::string_view text) const
    {
        std::filesystem::create_directories(directory());
        std::ofstream(path(), std::ios::binary) << text;
    }
    // What the file holds now; "" where there is none.
    std::string stored() const
    {
        std::ifstream in(path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string name_;
};

// Gives the running test a configuration home of its own that does not exist
// yet, $HOME/<group>/<test name>, as XDG_CONFIG_HOME; returns it.
inline std::filesystem::path freshConfigHome(std::string_view group)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path home = std::filesystem::path(std::getenv("HOME")) / group / info->name();
    std::filesystem::remove_all(home);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    return home;
}

} // namespace testsupport
