// Run Minimized: the first window of the started program, and only that one,
// is handed to the window manager to be iconified; a program that shows no
// window is given up on. A private X server stands in for the display and the
// test itself for the window manager.
#include "platform/exec/exec.h"
#include "platform/ui/ScriptedSeam.h"
#include "platform/ui/iconify.h"
#include "settings/IdeLaunch.h"
#include "settings/SettingsStore.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

// The declaration gives posix_spawnp below the test's own environment to pass on, so the spawned
// server sees the same PATH and other variables.
extern char** environ;

namespace {

// An Xvfb of its own, on the display it picks, set as DISPLAY while it runs.
class PrivateDisplay {
public:
    // The constructor blocks until the server reports its display number or has failed to. On
    // failure name_ stays empty, which SetUp tests for.
    PrivateDisplay()
    {
        int fds[2];
        if (::pipe(fds) != 0) return;
        // The server inherits the write end of the pipe under the same number, so the number can
        // go on its command line as text.
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
                              nullptr};
        if (::posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        char buf[16] = {};
        // The read can't block: it runs only after poll reports the pipe ready within 20 seconds.
        // If the server dies early, its end of the pipe closes and read returns 0, so no name is
        // set. One byte of buf is held back as terminator for strcspn, which cuts at the newline:
        // "99\n" becomes ":99".
        if (pid_ && ::poll(&p, 1, 20000) == 1 && ::read(fds[0], buf, sizeof buf - 1) > 0)
            name_ = ":" + std::string(buf, std::strcspn(buf, "\n"));
        ::close(fds[0]);
        // The old value is copied into a string because the setenv that follows may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv("DISPLAY")) oldDisplay_ = old;
        if (!name_.empty()) ::setenv("DISPLAY", name_.c_str(), 1);
    }
    ~PrivateDisplay()
    {
        // An unset DISPLAY is put back as unset, not as an empty string, hence the optional.
        if (oldDisplay_) ::setenv("DISPLAY", oldDisplay_->c_str(), 1);
        else ::unsetenv("DISPLAY");
        if (pid_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = 0;
    std::string name_;
    std::optional<std::string> oldDisplay_;
};

// Just enough of a window manager: maps what asks to be mapped and notes the
// requests to iconify.
class TestWindowManager {
public:
    // The connection goes to the named display explicitly and is separate from any that Qt or the
    // code under test opens.
    explicit TestWindowManager(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        // Redirect turns other clients' attempts to map a top-level window into map requests for
        // this connection. Both masks together are also what a message sent to the root for the
        // window manager is addressed to.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // The X server lets only one client hold the redirect on a window, so an error here means
        // that another window manager is running. The checked call waits for the answer, so
        // managing_ is settled when the constructor returns.
        managing_ = !xcb_request_check(c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask));
        changeState_ = atom("WM_CHANGE_STATE");
        pidAtom_ = atom("_NET_WM_PID");
    }
    ~TestWindowManager() { xcb_disconnect(c_); }
    bool managing() const { return managing_; }

    // A mapped window of the test's own, carrying `pid`.
    xcb_window_t ownWindow(std::uint32_t pid)
    {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // The pid is set before the window is mapped, so whoever sees the window appear can
        // already read whose it is.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, pidAtom_, XCB_ATOM_CARDINAL, 32, 1, &pid);
        // The redirect applies to other clients only, so this connection's own map request takes
        // effect directly and doesn't come back through pump().
        xcb_map_window(c_, w);
        xcb_flush(c_);
        return w;
    }

    // Handles what has arrived and returns without waiting. There is no thread behind it, so a
    // test has to call it repeatedly while it waits, or other programs' windows stay unmapped.
    void pump()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            // The top bit marks events sent by another client, as client messages to a window
            // manager are. Without the mask such a message would read 161 instead of 33 and be
            // missed.
            const auto type = e->response_type & 0x7f;
            if (type == XCB_MAP_REQUEST) {
                xcb_map_window(c_, reinterpret_cast<xcb_map_request_event_t*>(e)->window);
                xcb_flush(c_);
            } else if (type == XCB_CLIENT_MESSAGE) {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                if (m->type == changeState_) iconifyRequests.push_back({m->window, m->data.data32[0]});
            }
            std::free(e);
        }
    }

    std::uint32_t pidOf(xcb_window_t w)
    {
        std::uint32_t pid = 0;
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        // A window without the property gives a reply of length 0, and a window that has gone
        // gives no reply. In both cases the result stays 0.
        if (r && xcb_get_property_value_length(r) >= 4) pid = *static_cast<std::uint32_t*>(xcb_get_property_value(r));
        std::free(r);
        return pid;
    }

    struct Request {
        xcb_window_t window;
        std::uint32_t state;
    };
    std::vector<Request> iconifyRequests;

private:
    xcb_atom_t atom(const char* name)
    {
        // The 0 asks the server to create the atom if nobody has used the name yet, so the result
        // doesn't depend on which client came first.
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        std::free(r);
        return a;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    bool managing_ = false;
    xcb_atom_t changeState_ = 0, pidAtom_ = 0;
};

class RunMinimized : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
        ASSERT_TRUE(wm.managing());
        ProgramSettings = TProgramSettings();
    }
    void TearDown() override { ProgramSettings = TProgramSettings(); }

    // The order of these members matters: wm connects to the display named by the first one, and
    // on destruction it disconnects before the server is stopped.
    PrivateDisplay display;
    TestWindowManager wm{display.name()};
    ui::ScriptedSeam seam;
};

TEST_F(RunMinimized, TheStartedProgramsFirstWindowIsIconified)
{
    // Another client's window, mapped first, is left alone.
    const xcb_window_t stranger = wm.ownWindow(std::uint32_t(::getpid()));

    // The "IDE" is a real Qt program that opens one window on the display.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ProgramSettings.DelphiPath = PELBURY_PROGRAM_DIR "/pelbury";
    ProgramSettings.Run = "New";
    ProgramSettings.Minimized = true;
    RunIde("<none>");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A failed start would have put a question to the scripted seam, so an empty log means that
    // none was shown.
    EXPECT_TRUE(seam.log().empty()) << "the program started";

    // The window manager is pumped inside the wait because the program's window is mapped only
    // when pump() answers its request.
    EXPECT_TRUE(QTest::qWaitFor([&] { wm.pump(); return !wm.iconifyRequests.empty(); }, 20000));
    // Leaves time for a second, unwanted request to arrive before they are counted.
    QTest::qWait(300);
    wm.pump();
    ASSERT_EQ(wm.iconifyRequests.size(), 1u) << "asked once";
    EXPECT_NE(wm.iconifyRequests[0].window, stranger);
    EXPECT_EQ(wm.iconifyRequests[0].state, 3u) << "IconicState";
    // The pid is read from the window itself, which ties the request to the started program and
    // not to the test, whose pid the stranger carries.
    const std::uint32_t childPid = wm.pidOf(wm.iconifyRequests[0].window);
    EXPECT_NE(childPid, 0u);
    EXPECT_NE(childPid, std::uint32_t(::getpid()));
    ::kill(pid_t(childPid), SIGTERM);
}

TEST_F(RunMinimized, AProgramThatShowsNoWindowIsGivenUpOn)
{
    wm.ownWindow(std::uint32_t(::getpid()) + 1);   // someone else's window
    // Nothing on the display carries the pid asked for, so the watch can end only through its 300
    // ms limit.
    QPointer<QObject> watch = ui::iconifyFirstWindow(::getpid(), std::chrono::milliseconds(300));
    ASSERT_NE(watch, nullptr);
    // The QPointer turns null when the watching object is destroyed, which is how the test sees
    // that it gave up. The 5 seconds are only the test's own patience.
    EXPECT_TRUE(QTest::qWaitFor([&] { wm.pump(); return watch.isNull(); }, 5000));
    EXPECT_TRUE(wm.iconifyRequests.empty());

    ::unsetenv("DISPLAY");
    EXPECT_EQ(ui::iconifyFirstWindow(::getpid()), nullptr) << "no display to watch";
}

} // namespace
