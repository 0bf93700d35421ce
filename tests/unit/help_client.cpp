// The help client: what goes over the wire for each request, what starts a
// viewer and what must not.
#include "platform/help/help.h"
#include "support/help_requests.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Points the client at a private server name and program directory.
class HelpClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The socket lies inside the test's own directory, so a viewer already running on the
        // machine is not reached. The program directory starts out empty, which means that no
        // viewer can be started unless a test puts one there.
        socketPath_ = QString::fromStdString(dir_.host("help.sock"));
        setenv("PELBURY_HELP_SERVER", socketPath_.toUtf8().constData(), 1);
        programDir_ = QString::fromStdString(dir_.host("program"));
        ASSERT_TRUE(QDir().mkpath(programDir_));
        setenv("PELBURY_PROGRAM_DIR", programDir_.toUtf8().constData(), 1);
    }
    void TearDown() override
    {
        // The sink is global to the client, and a test that stops early could leave one behind
        // that refers to its own local variables.
        help::setRequestSink({});
        unsetenv("PELBURY_HELP_SERVER");
        unsetenv("PELBURY_PROGRAM_DIR");
    }

    // A stand-in viewer that records its arguments and ends without serving.
    QString installRecordingViewer()
    {
        QString record = QString::fromStdString(dir_.host("started"));
        QFile script(programDir_ + "/pelbury-help");
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // echo joins the arguments with single blanks into one line, which is what the tests
        // compare. The record file exists only if the script was run, so its absence proves that
        // nothing was started.
        script.write(("#!/bin/sh\necho \"$@\" > '" + record + "'\n").toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return record;
    }

    // Everything one connection delivered, once the client has hung up.
    static std::string receive(QLocalServer& server)
    {
        // The client has usually connected before this is called, so a waiting connection is taken
        // first and the wait is only for the other case. No connection within five seconds gives
        // an empty string, which the callers check for.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000)) return {};
        QLocalSocket* socket = server.nextPendingConnection();
        QByteArray data;
        // Ends when the client hangs up or when nothing arrives for five seconds. Bytes that came
        // in together with the hang-up are still buffered then, and the readAll after the loop
        // picks them up.
        while (socket->state() == QLocalSocket::ConnectedState && socket->waitForReadyRead(5000))
            data += socket->readAll();
        data += socket->readAll();
        // The socket belongs to the server and would otherwise live as long as it does, through
        // every later request of the test.
        delete socket;
        return data.toStdString();
    }

    const TempTree dir_{"pelbury-help"};
    QString socketPath_;
    QString programDir_;
};

TEST_F(HelpClient, EveryRequestOfTheProgramReachesTheViewerAsOneLine)
{
    QLocalServer server;
    ASSERT_TRUE(server.listen(socketPath_));

    struct Case {
        unsigned command;
        unsigned long data;
    } cases[] = {
        {help::HelpContents, 0}, {help::HelpPartialKey, 0}, {help::HelpOnHelp, 0}, {help::HelpContext, 1},
        {help::HelpContext, 19}, {help::HelpContext, 20},   {help::HelpContext, 21}, {help::HelpQuit, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Client and server run on this one thread, so winHelp has to finish sending before anyone
        // accepts the connection. A client that waited for an answer would get none here.
        ASSERT_TRUE(help::winHelp("PELBURY.HLP", c.command, c.data));
        std::string wire = receive(server);
        ASSERT_FALSE(wire.empty());
        ASSERT_EQ(wire.back(), '\n');
        // The first newline must be the last character; this rules out a second line as well as a
        // raw newline inside a field.
        EXPECT_EQ(wire.find('\n'), wire.size() - 1) << "one line per request";
        auto request = help::decodeRequest(std::string_view(wire).substr(0, wire.size() - 1));
        ASSERT_TRUE(request);
        EXPECT_EQ(*request, (help::Request{c.command, c.data, "PELBURY.HLP", ""}));
    }
}

TEST_F(HelpClient, TextFieldsSurviveTabsNewlinesAndBackslashes)
{
    QLocalServer server;
    ASSERT_TRUE(server.listen(socketPath_));
    // Tab separates the fields, newline ends the request and backslash starts an escape. Sent as
    // they are, these characters would break the line apart, so they have to be escaped and
    // restored by decodeRequest.
    help::Request sent{help::HelpPartialKey, 0, "/tmp/odd\tname\\with\nbreaks\r.HLP", "back\\up\tset"};
    ASSERT_TRUE(help::send(sent));
    std::string wire = receive(server);
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire.find('\n'), wire.size() - 1);
    EXPECT_EQ(help::decodeRequest(std::string_view(wire).substr(0, wire.size() - 1)), sent);
}

TEST(HelpProtocol, MalformedLinesAreRejected)
{
    // A good line has five fields divided by tabs: protocol, command, data, file and key. The key
    // may be empty, but the tab before it must be there. Numbers must be plain digits that fit
    // their type: a sign, an empty field or an overflow refuses the line and is not turned into
    // some other value.
    const char* lines[] = {
        "",
        "PELBURY-HELP/1\t3\t0\tPELBURY.HLP",             // a field short
        "PELBURY-HELP/1\t3\t0\tPELBURY.HLP\t\textra",    // a field too many
        "PELBURY-HELP/2\t3\t0\tPELBURY.HLP\t",           // another protocol
        "PELBURY-HELP/1\tthree\t0\tPELBURY.HLP\t",
        "PELBURY-HELP/1\t3\t-1\tPELBURY.HLP\t",
        "PELBURY-HELP/1\t\t0\tPELBURY.HLP\t",
        "PELBURY-HELP/1\t3\t0\tPEL\\qBURY.HLP\t",        // unknown escape
        "PELBURY-HELP/1\t3\t0\tPELBURY.HLP\tkey\\",      // dangling escape
        "PELBURY-HELP/1\t99999999999999999999999\t0\tPELBURY.HLP\t",
    };
    for (const char* line : lines) EXPECT_FALSE(help::decodeRequest(line)) << line;
}

TEST_F(HelpClient, QuitWithNoViewerRunningStartsNothing)
{
    QString record = installRecordingViewer();
    // With no viewer to end, quit has nothing to do and counts as a success.
    EXPECT_TRUE(help::winHelp("PELBURY.HLP", help::HelpQuit, 0));
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_FALSE(QFile::exists(socketPath_));
}

TEST_F(HelpClient, ARequestWithNoViewerRunningStartsOneWithTheRequest)
{
    // The stand-in ends without opening a server: the client notices and fails.
    QString record = installRecordingViewer();
    EXPECT_FALSE(help::winHelp("PELBURY.HLP", help::HelpContext, 20));
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The request travels as command-line arguments, in the form that requestArguments gives for
    // the same request. trimmed() takes off the newline from echo.
    EXPECT_EQ(f.readAll().trimmed().toStdString(), "--context 20 -- PELBURY.HLP");
}

TEST_F(HelpClient, FailsWhenTheViewerProgramIsMissing)
{
    // SetUp made the program directory but put nothing in it, so the start itself fails and
    // winHelp must say so.
    EXPECT_FALSE(help::winHelp("PELBURY.HLP", help::HelpContents, 0));
}

TEST_F(HelpClient, UnknownCommandsAreRefusedWithoutStartingAViewer)
{
    QString record = installRecordingViewer();
    std::vector<unsigned> seen;
    // Every code is tried twice, without a sink and with one. The first call would start the
    // recording viewer if the code got through, the second would add to seen. Clearing the sink at
    // the end of the round lets the next code take the real path again.
    for (unsigned code : {0u, 5u, 0x0101u, 0x0102u, 0x0106u}) {
        EXPECT_FALSE(help::winHelp("PELBURY.HLP", code, 0)) << code;
        help::setRequestSink([&](unsigned c, unsigned long, std::string) { seen.push_back(c); });
        EXPECT_FALSE(help::winHelp("PELBURY.HLP", code, 0)) << code;
        help::setRequestSink({});
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(QFile::exists(record));
}

TEST_F(HelpClient, ARecorderCapturesRequestsAndNothingIsSent)
{
    QLocalServer server;
    ASSERT_TRUE(server.listen(socketPath_));
    {
        // The recorder takes over requests for as long as it exists, so this block sets where
        // sending is off. winHelp still reports success to its caller.
        HelpRequestRecorder recorder;
        EXPECT_TRUE(help::winHelp("PELBURY.HLP", help::HelpContext, 19));
        EXPECT_TRUE(help::winHelp("PELBURY.HLP", help::HelpQuit, 0));
        EXPECT_EQ(recorder.requests(), (std::vector<HelpRequestRecorder::Request>{
                                           {help::HelpContext, 19, "PELBURY.HLP"}, {help::HelpQuit, 0, "PELBURY.HLP"}}));
        bool timedOut = false;
        // A wait of 0 only looks whether a connection is there; the server is listening, so a
        // request that was really sent would show up.
        EXPECT_FALSE(server.waitForNewConnection(0, &timedOut));
    }
    EXPECT_TRUE(help::winHelp("PELBURY.HLP", help::HelpContents, 0)) << "sent again once the recorder is gone";
    EXPECT_FALSE(receive(server).empty());
}

TEST(HelpArguments, RequestsAndCommandLinesMapBothWays)
{
    struct Case {
        help::Request request;
        std::vector<std::string> args;
    } cases[] = {
        {{help::HelpContents, 0, "", ""}, {"--contents"}},
        {{help::HelpContext, 21, "PELBURY.HLP", ""}, {"--context", "21", "--", "PELBURY.HLP"}},
        {{help::HelpPartialKey, 0, "", ""}, {"--search"}},
        {{help::HelpPartialKey, 0, "", "zip files"}, {"--search=zip files"}},
        {{help::HelpOnHelp, 0, "", ""}, {"--help-on-help"}},
        {{help::HelpQuit, 0, "", ""}, {"--quit"}},
        {{help::HelpContents, 0, "-odd.hlp", ""}, {"--contents", "--", "-odd.hlp"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(help::requestArguments(c.request), c.args);
        help::Request back;
        std::string error;
        ASSERT_TRUE(help::parseArguments(c.args, back, error)) << error;
        EXPECT_EQ(back, c.request);
    }

    help::Request r;
    std::string error;
    // A file name without a command means its contents page.
    ASSERT_TRUE(help::parseArguments({"/opt/other.hlp"}, r, error));
    EXPECT_EQ(r, (help::Request{help::HelpContents, 0, "/opt/other.hlp", ""}));

    // Refused are a context that is missing, not a number or negative, two commands, two files and
    // an unknown option. Every row has at least one argument, which the failure text relies on.
    const std::vector<std::vector<std::string>> bad = {
        {"--context"}, {"--context", "x"}, {"--context", "-3"}, {"--quit", "--contents"},
        {"a.hlp", "b.hlp"}, {"--frobnicate"},
    };
    for (const auto& args : bad) EXPECT_FALSE(help::parseArguments(args, r, error)) << args[0];
}

// The real viewer, started by a request: it serves the next requests and ends
// on quit.
TEST_F(HelpClient, StartsTheBuiltViewerAndQuitEndsIt)
{
    // Replaces the empty directory from SetUp with the one that holds the built viewer; TearDown
    // removes the variable. The offscreen platform lets the viewer run without a display.
    setenv("PELBURY_PROGRAM_DIR", PELBURY_PROGRAM_DIR, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    ASSERT_TRUE(help::winHelp("PELBURY.HLP", help::HelpContents, 0));
    // This call does not start a viewer, so its success right after winHelp shows that winHelp
    // returned only once the new viewer was listening.
    EXPECT_TRUE(help::sendToRunningViewer({help::HelpContext, 20, "PELBURY.HLP", ""}));
    EXPECT_TRUE(help::winHelp("PELBURY.HLP", help::HelpQuit, 0));

    // Tests for a viewer by connecting and hanging up again without sending a request.
    auto listening = [&] {
        QLocalSocket probe;
        probe.connectToServer(socketPath_);
        return probe.waitForConnected(100);
    };
    // winHelp returns once quit is sent, while the viewer still needs time to close. The loop
    // polls for at most ten seconds, so a viewer that hangs fails the test instead of blocking it.
    QElapsedTimer clock;
    clock.start();
    while (listening() && clock.elapsed() < 10000) QThread::msleep(20);
    EXPECT_FALSE(listening());
    EXPECT_FALSE(help::sendToRunningViewer({help::HelpContents, 0, "", ""}));
}

} // namespace
