// The help viewer window, driven through its local server the way the
// program drives it.
#include "platform/help/help.h"
#include "platform/help/viewer.h"
#include "support/temp_tree.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using Page = help::Viewer::Page;

// Runs the event loop until `done` holds, for at most five seconds.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds passes without running
    // any events. A test must therefore wait for something that was not yet true when it made its
    // request. The short sleep keeps the loop from spinning while no events are pending.
    while (!done()) {
        if (clock.elapsed() > 5000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Gives each test its own viewer on a socket inside its own temporary directory, so a viewer
// already running in the session is not disturbed. Requests travel over that socket and are
// handled in this thread's event loop, which is why the tests wait for results instead of checking
// straight after a request.
class HelpViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        socketPath_ = QString::fromStdString(dir_.host("help.sock"));
        // Set before the viewer exists, so that listening and sending both use this test's socket.
        setenv("PELBURY_HELP_SERVER", socketPath_.toUtf8().constData(), 1);
        viewer_ = std::make_unique<help::Viewer>();
        ASSERT_TRUE(viewer_->listen());
    }
    void TearDown() override
    {
        // The viewer goes first, while the variable still names the socket it was listening on.
        viewer_.reset();
        unsetenv("PELBURY_HELP_SERVER");
        unsetenv("PELBURY_PROGRAM_DIR");
    }

    // Sends whatever file_ names at that moment, so a test redirects later requests by assigning
    // file_. A failed ASSERT here leaves only this helper, and the test itself runs on.
    void request(unsigned command, unsigned long data = 0, const std::string& keyword = {})
    {
        ASSERT_TRUE(help::send({command, data, file_, keyword}));
    }
    bool shows(const char* topic)
    {
        // Both parts must hold at once: a topic name alone does not count while the error page or
        // the How to Use Help page is up.
        return waitFor([&] { return viewer_->page() == Page::Topic && viewer_->currentTopic() == topic; });
    }
    // Compares the whole text, including the mnemonic mark, so the caller must ask for "&Back" and
    // not "Back". Returns null if no action matches.
    QAction* action(const QString& text)
    {
        for (QAction* a : viewer_->findChildren<QAction*>())
            if (a->text() == text) return a;
        return nullptr;
    }

    // Declared first and so destroyed last, after the viewer whose socket lies in this directory.
    const TempTree dir_{"pelbury-viewer"};
    QString socketPath_;
    std::string file_ = std::string(PELBURY_SOURCE_DIR) + "/resources/help/PELBURY.HLP";
    std::unique_ptr<help::Viewer> viewer_;
};

TEST_F(HelpViewer, AnswersEveryRequestOfTheProgram)
{
    struct Case {
        unsigned command;
        unsigned long data;
        const char* topic;
    } cases[] = {
        {help::HelpContents, 0, "contents"},        {help::HelpContext, 1, "append-dialog"},
        {help::HelpContext, 19, "exclude-dialog"},  {help::HelpContext, 20, "destination-dialog"},
        {help::HelpContext, 21, "preferences"},
    };
    // Neighbouring cases name different topics, so shows() cannot pass on the page left by the
    // case before.
    for (const Case& c : cases) {
        request(c.command, c.data);
        EXPECT_TRUE(shows(c.topic)) << c.topic;
        EXPECT_TRUE(viewer_->isVisible());
        EXPECT_EQ(viewer_->windowTitle(), "Pelbury Help");
    }

    request(help::HelpOnHelp);
    EXPECT_TRUE(waitFor([&] { return viewer_->page() == Page::HelpOnHelp; }));
    EXPECT_TRUE(viewer_->browser()->toPlainText().contains("How to Use Help"));

    // With no keyword the search opens unfiltered: an empty field above the long list.
    request(help::HelpPartialKey);
    EXPECT_TRUE(waitFor([&] { return viewer_->searchDialog()->isVisible(); }));
    EXPECT_TRUE(viewer_->searchDialog()->keywordField()->text().isEmpty());
    EXPECT_GT(viewer_->searchDialog()->keywordList()->count(), 50);

    // The spy must be connected before the request goes out, or the signal could be missed.
    QSignalSpy quit(viewer_.get(), &help::Viewer::quitRequested);
    request(help::HelpQuit);
    EXPECT_TRUE(waitFor([&] { return quit.count() == 1; }));
    EXPECT_FALSE(viewer_->isVisible());
    EXPECT_FALSE(viewer_->searchDialog()->isVisible());
    // The viewer object is still alive here, so this shows that quitting itself closes the server,
    // without waiting for the destructor.
    EXPECT_FALSE(help::sendToRunningViewer({help::HelpContents, 0, file_, ""})) << "the server closes with the window";
}

TEST_F(HelpViewer, SaysSoInItsWindowWhenTheFileOrTopicIsMissing)
{
    request(help::HelpContext, 999);
    EXPECT_TRUE(waitFor([&] { return viewer_->page() == Page::Error; }));
    EXPECT_TRUE(viewer_->browser()->toPlainText().contains("no topic for the context number 999"));

    file_ = "/nonexistent/HELP.HLP";
    request(help::HelpContents);
    // Waits for the text and not for the page kind, because the page is still Error from the
    // request before and that condition would hold at once.
    EXPECT_TRUE(waitFor([&] { return viewer_->browser()->toPlainText().contains(
                                         "Cannot find the help file /nonexistent/HELP.HLP."); }));
    EXPECT_EQ(viewer_->page(), Page::Error);
    EXPECT_TRUE(viewer_->isVisible());
}

TEST_F(HelpViewer, SearchListsMatchingKeywordsAndGoesToTheChosenTopic)
{
    request(help::HelpPartialKey);
    help::SearchDialog* search = viewer_->searchDialog();
    ASSERT_TRUE(waitFor([&] { return search->isVisible(); }));

    // QTest delivers the keys before it returns, so the lists can be checked without waiting.
    // Upper case is typed on purpose, since matching ignores case.
    QTest::keyClicks(search->keywordField(), "EXCL");
    QListWidget* keywords = search->keywordList();
    // Without this check an empty list would let the loop below pass with nothing compared.
    ASSERT_GT(keywords->count(), 0);
    for (int i = 0; i < keywords->count(); ++i)
        EXPECT_TRUE(keywords->item(i)->text().startsWith("excl", Qt::CaseInsensitive)) << keywords->item(i)->text().toStdString();
    // The first match is selected without a click, and that selection is what fills the topic list
    // and gives the button its target.
    EXPECT_EQ(keywords->currentRow(), 0);
    ASSERT_GT(search->topicList()->count(), 0);
    EXPECT_EQ(search->topicList()->item(0)->text(), "Exclude Files from Backup");

    search->goToButton()->click();
    EXPECT_TRUE(shows("exclude-dialog"));
    EXPECT_FALSE(search->isVisible());

    request(help::HelpPartialKey, 0, "zip");
    ASSERT_TRUE(waitFor([&] { return search->isVisible(); }));
    EXPECT_EQ(search->keywordField()->text(), "zip");
    ASSERT_GT(keywords->count(), 0);
    EXPECT_TRUE(keywords->item(0)->text().startsWith("zip", Qt::CaseInsensitive));

    // No keyword starts with what the field now holds, so both lists empty and there is no topic
    // left to go to.
    QTest::keyClicks(search->keywordField(), "qqq");
    EXPECT_EQ(keywords->count(), 0);
    EXPECT_EQ(search->topicList()->count(), 0);
    EXPECT_FALSE(search->goToButton()->isEnabled());
}

TEST_F(HelpViewer, LinksAndBackMoveBetweenTopics)
{
    request(help::HelpContext, 20);
    ASSERT_TRUE(shows("destination-dialog"));
    QAction* back = action("&Back");
    ASSERT_NE(back, nullptr);

    // Emitting the browser's signal stands in for a mouse click on a link. The viewer reacts
    // within the emit, so no wait is needed.
    emit viewer_->browser()->anchorClicked(QUrl("topic:zip"));
    EXPECT_EQ(viewer_->currentTopic(), "zip");
    emit viewer_->browser()->anchorClicked(QUrl("topic:preferences"));
    EXPECT_EQ(viewer_->currentTopic(), "preferences");

    back->trigger();
    EXPECT_EQ(viewer_->currentTopic(), "zip");
    back->trigger();
    EXPECT_EQ(viewer_->currentTopic(), "destination-dialog");
    // The history was destination-dialog, zip, preferences; two steps back reach its start, and
    // Back switches off.
    EXPECT_FALSE(back->isEnabled());

    // A topic requested from outside joins the same history as a followed link, so Back becomes
    // usable again and returns to the topic shown before it.
    request(help::HelpContents);
    ASSERT_TRUE(shows("contents"));
    back->trigger();
    EXPECT_EQ(viewer_->currentTopic(), "destination-dialog");
}

TEST_F(HelpViewer, AChangedHelpFileIsReadAgain)
{
    file_ = dir_.host("TEST.HLP");
    // The file is closed when the lambda returns, so the text is on disk before the next request
    // is sent.
    auto write = [&](const char* text) {
        QFile f(QString::fromStdString(file_));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    write(".topic one\n.title First\n.context 5\n");
    request(help::HelpContext, 5);
    ASSERT_TRUE(shows("one"));

    // Context 5 now belongs to another topic, so a viewer still using its earlier reading would
    // stay on "one" and the wait would fail.
    write(".topic two\n.title Second edition\n.context 5\nNew text.\n");
    request(help::HelpContext, 5);
    EXPECT_TRUE(shows("two"));

    // A file that no longer parses must replace the page with an error, not leave the last good
    // topic standing.
    write(".topic broken\n");
    request(help::HelpContents);
    EXPECT_TRUE(waitFor([&] { return viewer_->browser()->toPlainText().contains("has no .title"); }));
    EXPECT_EQ(viewer_->page(), Page::Error);
}

TEST_F(HelpViewer, OneViewerPerSessionAndAStaleServerNameIsTakenOver)
{
    help::Viewer second;
    EXPECT_FALSE(second.listen()) << "a live viewer keeps its name";

    viewer_.reset();
    EXPECT_FALSE(QFile::exists(socketPath_));

    // A viewer that died leaves its socket behind: nobody answers on it.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed first, and the copy stops one byte short of the array, so the path stays terminated.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath_.toUtf8().constData(), sizeof addr.sun_path - 1);
    // Binding creates the socket file, but listen() is never called on it, so connections are
    // refused. Closing the descriptor does not remove the file, which leaves the stale name this
    // test needs.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(socketPath_));

    viewer_ = std::make_unique<help::Viewer>();
    ASSERT_TRUE(viewer_->listen());
    // A request that gets through proves the name was really taken over, beyond listen() returning
    // true.
    request(help::HelpContext, 21);
    EXPECT_TRUE(shows("preferences"));
}

TEST(HelpFileLookup, BareNamesAreFoundBesideTheViewerWhateverTheirCase)
{
    const TempTree dir("pelbury-viewer");
    QFile f(QString::fromStdString(dir.host("PELBURY.HLP")));
    // The file stays empty, since the lookup needs it only to exist.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    setenv("PELBURY_PROGRAM_DIR", dir.root().c_str(), 1);
    QString expected = QDir(QString::fromStdString(dir.root())).absoluteFilePath("PELBURY.HLP");

    EXPECT_EQ(help::resolveHelpFile("PELBURY.HLP"), expected);
    EXPECT_EQ(help::resolveHelpFile("pelbury.hlp"), expected);
    EXPECT_EQ(help::resolveHelpFile(""), expected);
    EXPECT_EQ(help::resolveHelpFile(expected), expected);
    EXPECT_EQ(help::resolveHelpFile("OTHER.HLP"), "");
    // A name with a directory part is not looked up beside the program, and an absolute path
    // resolves only if its file exists.
    EXPECT_EQ(help::resolveHelpFile("sub/PELBURY.HLP"), "");
    EXPECT_EQ(help::resolveHelpFile(QString::fromStdString(dir.host("missing.hlp"))), "");
    // The checks above are EXPECTs, which do not return early, so this line is reached and later
    // tests do not inherit the directory.
    unsetenv("PELBURY_PROGRAM_DIR");
}

} // namespace
