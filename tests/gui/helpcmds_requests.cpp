// The help commands of the main window: each trigger sends its one request
// for the application's help file.
#include "window/Frmmain.h"
#include "window/Globals.h"
#include "window/HelpCommands.h"
#include "support/help_requests.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Req = HelpRequestRecorder::Request;

TEST(HelpCommands, EachTriggerSendsItsRequest)
{
    // Made before the form and so destroyed after it, which keeps the recorder in place for the
    // form's whole life.
    HelpRequestRecorder help;
    TMainForm main;
    const std::vector<std::tuple<const char*, std::function<void()>, Req>> cases = {
        {"Contents1", [&] { main.Contents1->trigger(); }, {help::HelpContents, 0, "PELBURY.HLP"}},
        {"SearchforHelpOn1", [&] { main.SearchforHelpOn1->trigger(); }, {help::HelpPartialKey, 0, "PELBURY.HLP"}},
        {"HowtoUseHelp1", [&] { main.HowtoUseHelp1->trigger(); }, {help::HelpOnHelp, 0, "PELBURY.HLP"}},
        {"btnHelp", [&] { main.btnHelp->click(); }, {help::HelpContents, 0, "PELBURY.HLP"}},
        {"ShowHelpTopic", [] { ShowHelpTopic(hcBackupDestination); }, {help::HelpContext, 20, "PELBURY.HLP"}},
    };
    for (const auto& [name, trigger, request] : cases) {
        // Emptied for each case, so the size check counts this trigger alone and catches a command
        // that sends twice.
        help.clear();
        trigger();
        ASSERT_EQ(help.requests().size(), 1u) << name;
        EXPECT_EQ(help.requests()[0], request) << name;
    }
    // The cases compare the constant with itself and would pass whatever its value; this pins the
    // number that is sent.
    EXPECT_EQ(help::HelpPartialKey, 261u);
}

TEST(HelpCommands, F1OpensTheContents)
{
    HelpRequestRecorder help;
    TMainForm main;
    main.show();
    QApplication::setActiveWindow(&main);
    // Qt matches shortcuts against the active window, so the key is pressed only once activation
    // is confirmed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_F1);
    ASSERT_EQ(help.requests().size(), 1u);
    EXPECT_EQ(help.requests()[0], (Req{help::HelpContents, 0, "PELBURY.HLP"}));
}

TEST(HelpCommands, NothingIsAskedWithoutAHelpFile)
{
    HelpRequestRecorder help;
    // The name is a global shared with the other tests, so it is put back before anything is
    // checked. Both ways of asking, by command and by topic, must stay silent without it.
    const std::string kept = ApplicationHelpFile;
    ApplicationHelpFile.clear();
    HelpCommand(help::HelpContents, 0);
    ShowHelpTopic(hcPreferences);
    ApplicationHelpFile = kept;
    EXPECT_TRUE(help.requests().empty());
}

} // namespace
