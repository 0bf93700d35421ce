/*
 * Polls an X display from a Qt timer until a given process has a window on screen, then asks the
 * window manager to iconify it. Each poll lists the windows near the root, asks for their state
 * and owning process, and picks the first match. The watch object owns its X connection and
 * deletes itself when it has acted, run out of time or lost the display, so it needs a running
 * event loop.
 */
#include "platform/ui/iconify.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace ui {

namespace {

constexpr std::uint32_t kIconicState = 3;   // ICCCM WM_STATE value
constexpr int kPollMs = 100;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    // The 0 for only_if_exists creates the atom if the server does not know it yet. A failed
    // request gives XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// The watch has its own connection to the display, so it works the same
// whatever window system the program itself is shown on.
class FirstWindowWatch : public QObject {
public:
    // Takes over the connection `c`, which the destructor closes. The clock starts here, so the
    // limit counts from construction and not from the first poll.
    FirstWindowWatch(xcb_connection_t* c, pid_t pid, std::chrono::milliseconds limit)
        : c_(c), pid_(pid), limitMs_(limit.count()), pidAtom_(internAtom(c, "_NET_WM_PID")),
          changeState_(internAtom(c, "WM_CHANGE_STATE"))
    {
        connect(&timer_, &QTimer::timeout, this, &FirstWindowWatch::poll);
        clock_.start();
        timer_.start(kPollMs);
    }
    ~FirstWindowWatch() override { xcb_disconnect(c_); }

private:
    void poll()
    {
        // With the default limit of 30 s and a tick each 100 ms, this allows about 300 polls.
        // deleteLater() is used because the object's own timer is calling.
        if (xcb_connection_has_error(c_) || clock_.elapsed() >= limitMs_) return deleteLater();
        if (const xcb_window_t w = firstMappedWindow()) {
            iconify(w);
            deleteLater();
        }
    }

    // Top-level windows are the children of a root window, or, under a window
    // manager that frames them, the children of those.
    std::vector<xcb_window_t> topLevelCandidates()
    {
        std::vector<xcb_window_t> out;
        std::vector<xcb_window_t> roots;
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c_)); it.rem; xcb_screen_next(&it))
            roots.push_back(it.data->root);
        for (const xcb_window_t root : roots) {
            const std::vector<xcb_window_t> frames = children(root);
            // The queries for all frames are sent before any reply is read, so the server works on
            // them together instead of one round trip per frame.
            std::vector<xcb_query_tree_cookie_t> cookies;
            for (const xcb_window_t f : frames) cookies.push_back(xcb_query_tree(c_, f));
            for (std::size_t i = 0; i < frames.size(); ++i) {
                // The frame itself is listed too, since without a framing window manager it is the
                // program's own window.
                out.push_back(frames[i]);
                // A window may vanish between the two queries; its reply is then null and it
                // simply adds no children.
                if (xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, cookies[i], nullptr)) {
                    const xcb_window_t* kids = xcb_query_tree_children(r);
                    out.insert(out.end(), kids, kids + xcb_query_tree_children_length(r));
                    std::free(r);
                }
            }
        }
        return out;
    }

    std::vector<xcb_window_t> children(xcb_window_t w)
    {
        std::vector<xcb_window_t> out;
        if (xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr)) {
            const xcb_window_t* kids = xcb_query_tree_children(r);
            out.assign(kids, kids + xcb_query_tree_children_length(r));
            std::free(r);
        }
        return out;
    }

    // All questions go out before the first answer is read: one round trip.
    xcb_window_t firstMappedWindow()
    {
        const std::vector<xcb_window_t> windows = topLevelCandidates();
        std::vector<xcb_get_window_attributes_cookie_t> attrs;
        std::vector<xcb_get_property_cookie_t> pids;
        for (const xcb_window_t w : windows) {
            attrs.push_back(xcb_get_window_attributes(c_, w));
            // The length of 1 counts 32-bit units, so at most one 4-byte process id comes back.
            pids.push_back(xcb_get_property(c_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1));
        }
        xcb_window_t found = XCB_WINDOW_NONE;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c_, attrs[i], nullptr);
            xcb_get_property_reply_t* p = xcb_get_property_reply(c_, pids[i], nullptr);
            // Viewable means that the window and all its ancestors are mapped. Override-redirect
            // windows, such as menus and tooltips, bypass the window manager, which could not
            // iconify them.
            const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect;
            // Format and length are checked before the value is read, because a window without the
            // property still gets a reply, with format 0 and no data.
            const bool ours = p && p->format == 32 && xcb_get_property_value_length(p) >= 4
                              && *static_cast<const std::uint32_t*>(xcb_get_property_value(p)) == std::uint32_t(pid_);
            // The loop goes on after a match, because each remaining reply still has to be
            // collected and freed.
            if (!found && mapped && ours) found = windows[i];
            std::free(a);
            std::free(p);
        }
        return found;
    }

    // What the ICCCM asks of a client that wants a window iconified: a
    // WM_CHANGE_STATE message to the root, for the window manager.
    void iconify(xcb_window_t w)
    {
        // The geometry is asked for only because its reply names the window's root, which matters
        // on a display with several screens. If the window is already gone, nothing is sent.
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        if (!g) return;
        const xcb_window_t root = g->root;
        std::free(g);
        xcb_client_message_event_t ev;
        // Clears the data words that are not set below, so no stray stack contents are sent.
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = changeState_;
        ev.data.data32[0] = kIconicState;
        // With this mask the event reaches the clients that selected substructure events on the
        // root, among them the window manager.
        xcb_send_event(c_, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        // xcb only buffers requests, so the message must be pushed out now.
        xcb_flush(c_);
    }

    // Owned from construction on and closed in the destructor.
    xcb_connection_t* c_;
    pid_t pid_;
    qint64 limitMs_;
    xcb_atom_t pidAtom_;
    xcb_atom_t changeState_;
    QTimer timer_;
    QElapsedTimer clock_;
};

} // namespace

QObject* iconifyFirstWindow(pid_t pid, std::chrono::milliseconds limit)
{
    // A pid of 0 or less names no single process, as after a failed fork.
    if (pid <= 0 || !std::getenv("DISPLAY")) return nullptr;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even when it fails, and that object has to be released as
    // well.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    // The watch has no parent; its own poll() ends its life.
    return new FirstWindowWatch(c, pid, limit);
}

} // namespace ui
