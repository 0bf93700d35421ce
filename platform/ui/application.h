// The application object's services: the standard error box, the screen
// cursor and the message pump.
#pragma once

#include "platform/pump/pump.h"

#include <QApplication>
#include <QObject>

class QWidget;

#include <functional>
#include <type_traits>
#include <utility>

namespace ui {

// The application: an exception escaping any event handler is shown in the
// standard error box and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // What notify() does, on whatever QApplication is running.
    static bool deliverGuarded(QObject* receiver, QEvent* event);
};

// Runs `fn`; a std::exception it raises is shown as an error box with its text
// and an OK button, and does not travel further.
void guarded(const std::function<void()>& fn);
// The standard error box for an exception that was caught.
void showException(const std::exception& e);

namespace detail {
// A function template of its own: clang compiles both branches of an
// "if constexpr" that sits in a lambda inside a generic lambda.
template <typename Fn, typename... Args>
void callWithOrWithout(Fn& fn, Args&&... args)
{
    if constexpr (std::is_invocable_v<Fn&, Args...>) fn(std::forward<Args>(args)...);
    else fn();
}
} // namespace detail

// connect() whose handler runs guarded. The handler may take the signal's
// arguments or none.
template <typename Sender, typename Signal, typename Fn>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, const QObject* context, Fn fn)
{
    return QObject::connect(sender, signal, context, [fn = std::move(fn)](auto&&... args) mutable {
        guarded([&] { detail::callWithOrWithout(fn, std::forward<decltype(args)>(args)...); });
    });
}

template <typename Sender, typename Signal, typename Fn>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Fn fn)
{
    return connectGuarded(sender, signal, sender, std::move(fn));
}

// ---- screen cursor --------------------------------------------------------------
enum class Cursor { Default, HourGlass };
// The cursor shown over every window of the application.
void setCursor(Cursor c);
Cursor cursor();

// ---- message pump (processMessages: platform/pump/pump.h) --------------------------
// Puts a window just shown on the screen now, painted whole, before work
// that holds the message loop up: waits a moment at most for the window
// system to map it, paints it, and lets what a closed box uncovered repaint.
void paintNow(QWidget& window);

} // namespace ui
