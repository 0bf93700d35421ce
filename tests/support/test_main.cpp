// One main for every test program: a QApplication exists for the tests that
// build widgets, and each test runs with a clean, private settings directory.
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char tmpl[] = "/tmp/pelbury-test-XXXXXX";
    if (const char* dir = mkdtemp(tmpl)) {
        setenv("XDG_CONFIG_HOME", dir, 1);
        setenv("HOME", dir, 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
