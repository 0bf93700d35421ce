// One main for every test program: a QApplication exists for the tests that
// build widgets, and each test program runs with a clean, private settings
// directory and its own help-viewer server name.
#include "platform/ui/application.h"
#include "platform/widgets/QtSeam.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const TempTree home("pelbury-test");
    setenv("XDG_CONFIG_HOME", home.root().c_str(), 1);
    setenv("HOME", home.root().c_str(), 1);
    setenv("PELBURY_HELP_SERVER", home.host("help.sock").c_str(), 1);
    ui::Application app(argc, argv);
    ui::QtSeam dialogs;   // real dialogs for the tests that open them
    ui::setStandardSeam(&dialogs);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
