// One main for every test program: a QApplication exists for the tests that
// build widgets, and each test program runs with a clean, private settings
// directory and its own help-viewer server name.
#include "platform/ui/application.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char tmpl[] = "/tmp/pelbury-test-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (dir) {
        setenv("XDG_CONFIG_HOME", dir, 1);
        setenv("HOME", dir, 1);
        setenv("PELBURY_HELP_SERVER", (std::string(dir) + "/help.sock").c_str(), 1);
    }
    int rc = 0;
    {
        ui::Application app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    if (dir) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return rc;
}
